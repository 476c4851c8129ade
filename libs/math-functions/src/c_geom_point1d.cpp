/*
 * Assigns a point from another through the base type, base part before coordinate.
 */
#include <math-functions/c_geom_point1d.hpp>

namespace qarn::math {

CGeomPoint1d& CGeomPoint1d::operator=(CGeomBasePoint const& other) {
  if (this == &other) return *this;
  CGeomBasePoint::operator=(other);
  m_dX = other.X();
  return *this;
}

}  // namespace qarn::math
