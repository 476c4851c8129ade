/*
 * Adds the offset c4 to every value and takes the square root, throwing at the first negative sum;
 * a sum of exactly zero is accepted.
 */
#include <calibration-core/utilities/sqrt_vector.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <stdexcept>

namespace qarn::calibration::detail {

std::vector<double> sqrtVector(std::vector<double> const& values, double c4) {
  std::vector<double> result;
  result.reserve(values.size());
  for (double v : values) {
    double const s = v + c4;
    if (s < 0.0) QARN_THROW(std::invalid_argument("c4 too small."));
    result.push_back(std::sqrt(s));
  }
  return result;
}

}  // namespace qarn::calibration::detail
