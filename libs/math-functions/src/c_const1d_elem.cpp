/*
 * Constant element: its coefficient divided by the root of the bar's index width, so a coefficient
 * of 6 over four grid steps gives 3.
 */
#include <math-functions/c_const1d_elem.hpp>

#include <math-functions/c_function_imp.hpp>

#include <cmath>

namespace qarn::math {

double CConst1dElem::operator()(CFunctionImp const& imp, double, int) const {
  return imp.YValues()[GetIndices()[0]] / std::sqrt(imp.GeomElems()[GetGeomIndex()]->PointArea(imp));
}

std::vector<double> CConst1dElem::FuncValues(CFunctionImp const& imp) const {
  return {1.0 / std::sqrt(imp.GeomElems()[GetGeomIndex()]->PointArea(imp))};
}

}  // namespace qarn::math
