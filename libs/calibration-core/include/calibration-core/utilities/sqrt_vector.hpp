#pragma once

#include <vector>

namespace qarn::calibration::detail {

/// Element i is sqrt(values[i] + c4). A sum below zero throws std::invalid_argument "c4 too small.";
/// a sum of exactly 0 gives 0 and a NaN sum gives NaN.
std::vector<double> sqrtVector(std::vector<double> const& values, double c4);

}  // namespace qarn::calibration::detail
