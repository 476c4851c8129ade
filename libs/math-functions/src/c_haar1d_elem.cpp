/*
 * Haar element: a step of height 1 / sqrt(w) that turns negative past the middle of its bar.
 */
#include <math-functions/c_haar1d_elem.hpp>

#include <math-functions/c_function_imp.hpp>

#include <cmath>

namespace qarn::math {

double CHaar1dElem::unitValue(CFunctionImp const& imp, double x, int option) const {
  // Option 2 drops the shape, so operator() returns the bare coefficient.
  if (option == 2) return 1.0;
  CGeomBaseElem const& bar = *imp.GeomElems()[GetGeomIndex()];
  double const w = bar.PointArea(imp);
  // Index 0 stands for no middle node, since a real one is at least 1.
  double const mid = bar.GetNode(2) != 0 ? imp.X(bar.GetNode(2)) : (imp.X(bar.GetNode(0)) + imp.X(bar.GetNode(1))) / 2;
  double const v = 1.0 / std::sqrt(w);
  return x <= mid ? v : -v;
}

double CHaar1dElem::operator()(CFunctionImp const& imp, double x, int option) const {
  return imp.YValues()[GetIndices()[0]] * unitValue(imp, x, option);
}

std::vector<double> CHaar1dElem::FuncValues(CFunctionImp const& imp, double x, int option) const {
  return {unitValue(imp, x, option)};
}

}  // namespace qarn::math
