#pragma once

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// The distances (Da) between neighbouring isotopes of small molecules: from the 81Br or 37Cl
/// peak above a 13C one to 13C; the margin takes the measured m/z's scatter.
inline constexpr double kIsotopeStepLow = 0.9935;
inline constexpr double kIsotopeStepHigh = 1.00336;
inline constexpr double kIsotopeStepMargin = 0.005;

/// Whether two peaks `distance` apart (Da, times the charge) lie `steps` isotope steps of a small
/// molecule apart: the distance between neighbouring isotopes lies between 0.9935 (the 81Br or
/// 37Cl peak above a 13C one) and 1.00336 (13C), n steps between n times these, widened by
/// `tolerance` (Da, times the charge) and a margin for the measured m/z's scatter.
bool atIsotopeSteps(double distance, std::int32_t steps, double tolerance);

}  // namespace qarn::algorithm::cluster_deisotoping
