/*
 * Interpolates linearly between the two coefficients of a bar: a quarter of the way from 2 to 6, t
 * = 0.25 gives 3.
 */
#include <math-functions/c_linear1d_elem.hpp>

#include <math-functions/c_function_imp.hpp>

#include <cmath>

namespace qarn::math {

double CLinear1dElem::operator()(CFunctionImp const& imp, double x, int) const {
  CGeomBaseElem const& bar = *imp.GeomElems()[GetGeomIndex()];
  double const t = (x - imp.X(bar.GetNode(0))) / bar.Area(imp);
  auto const& c = imp.YValues();
  return (1 - t) * c[GetIndices()[0]] + t * c[GetIndices()[1]];
}

}  // namespace qarn::math
