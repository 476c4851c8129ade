/*
 * Solves b*x + c = 0 for a rising line: b = 2, c = -6 gives 3.
 */
#include <calibration-core/transformation/policies/flipped_quadratic.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::calibration::detail {

double solveFlippedContinuedQuadraticEquationDegenerate(double b, double c) {
  if (b > 0) return -c / b;
  if (b < 0) QARN_THROW(std::runtime_error("Case b*x + c with negative slope."));
  // Zero slope ends here, and so does NaN, which fails both comparisons.
  QARN_THROW(std::runtime_error("Polynomial is constant."));
}

}  // namespace qarn::calibration::detail
