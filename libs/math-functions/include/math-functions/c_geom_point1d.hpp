#pragma once

#include <math-functions/c_geom_base_point.hpp>

namespace qarn::math {

/// A one-dimensional node.
class CGeomPoint1d : public CGeomBasePoint {
public:
  explicit CGeomPoint1d(double x) : CGeomBasePoint(1), m_dX(x) {}
  CGeomPoint1d(CGeomPoint1d const&) = default;

  CGeomPoint1d& operator=(CGeomBasePoint const& other) override;
  CGeomPoint1d& operator=(CGeomPoint1d const& other) { return operator=(static_cast<CGeomBasePoint const&>(other)); }
  std::unique_ptr<CGeomBasePoint> Copy() const override { return std::make_unique<CGeomPoint1d>(*this); }
  double X() const override { return m_dX; }

private:
  double m_dX;
};

}  // namespace qarn::math
