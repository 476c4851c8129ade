#pragma once

#include <tims-calibration/i_transformator.hpp>

#include <optional>
#include <vector>

namespace qarn::calibration::tims {

/// (value - reference) / reference; a reference of 0 or below throws std::invalid_argument.
double calcRelativeOneOverK0Error(double reference, double value);
/// The relative error of the transformation's 1/K0 at `scanNumber` against `reference`.
double calcRelativeOneOverK0Error(ITransformator const& transformator, double reference, double scanNumber);

/// The bias-corrected standard deviation of the relative errors of `measured` against
/// `reference`, with the degrees of freedom of the transformation's model (strategy 2 only);
/// empty when there are none left. Throws std::overflow_error from 344 values on, where the
/// gamma function of the bias factor leaves the double range.
std::optional<double> calcStdDevOok0(ITransformator const& transformator, std::vector<double> const& reference,
                                     std::vector<double> const& measured);
/// The same for the 1/K0 values the transformation gives at `scanNumbers`.
std::optional<double> calcStdDev(ITransformator const& transformator, std::vector<double> const& reference,
                                 std::vector<double> const& scanNumbers);

/// The probability that a normal error of standard deviation `sigma` stays within +-`tolerance`:
/// erf(tolerance / (sigma * sqrt 2)), 1 for sigma 0.
double scoreCalibration(double sigma, double tolerance);

}  // namespace qarn::calibration::tims
