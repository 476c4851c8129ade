/*
 * Interpolates linearly between a geometry element's two nodes, with values looked up by index in
 * the function's shared value vector.
 */
#include <math-functions/CLinear1dElem.hpp>

#include <math-functions/CFunctionImp.hpp>

#include <cmath>

namespace qarn::math {

double CLinear1dElem::operator()(CFunctionImp const& imp, double x, int) const {
  CGeomBaseElem const& bar = *imp.GeomElems()[GetGeomIndex()];
  // x is not clamped; t = 0.25 weights the two values 0.75 and 0.25.
  double const t = (x - imp.X(bar.GetNode(0))) / bar.Area(imp);
  auto const& c = imp.YValues();
  return (1 - t) * c[GetIndices()[0]] + t * c[GetIndices()[1]];
}

}  // namespace qarn::math
