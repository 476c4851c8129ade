/*
 * Measures the segment between imp.X(0) and imp.X(1); the ends may come in either order and both
 * count as inside.
 */
#include <math-functions/c_spec1d_elem.hpp>

#include <math-functions/c_function_imp.hpp>

#include <cmath>

namespace qarn::math {

bool CSpec1dElem::IsInside(CFunctionImp const& imp, double x) const {
  double const x0 = imp.X(0);
  double const x1 = imp.X(1);
  return (x0 <= x && x <= x1) || (x1 <= x && x <= x0);
}

double CSpec1dElem::Area(CFunctionImp const& imp) const { return std::fabs(imp.X(1) - imp.X(0)); }

}  // namespace qarn::math
