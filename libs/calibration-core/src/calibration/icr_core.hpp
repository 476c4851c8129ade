#pragma once

// The fits of the FTMS recalibration, on the working values of the FTMS constants: alpha (the
// 1/m^2 coefficient), beta and frequency high (the 1/m coefficient). Each returns false after a
// numerical failure, including a result that is not finite.

#include <vector>

namespace qarn::calibration {

/// With x = 1 / reference mass and y = the measured value. Lists of different length:
/// std::invalid_argument "Vectors must have same length.".
/// - cal3 (`threeCoefficients`): fewer than 3 points std::out_of_range "calibrateIcr: Not enough
///   points selected to perform calibration. cal3 method requires at least 3 points."; the
///   least-squares parabola gives alpha = c2, beta = c0 (the constant itself), frequency high = c1,
///   tilt = false. Ill-defined (fewer than three distinct masses): alpha = beta = frequency high = 0,
///   false, tilt unchanged.
/// - cal2: fewer than 2 points std::out_of_range "... cal2 method requires at least 2 points."; the
///   least-squares line gives beta = -c0 (the constant negated), frequency high = c1, alpha = 0,
///   tilt = false. Ill-defined (all masses equal): beta = frequency high = 0, false, alpha and tilt
///   unchanged.
bool calibrateIcr(bool threeCoefficients, std::vector<double> const& measured, std::vector<double> const& referenceMasses,
                  double& alpha, double& beta, double& frequencyHigh, bool& tilt);

/// Delta = the mean over the first min(lengths) pairs of (measured - computed). Without a quadratic
/// term (FTMS04, whose A0 is -beta) beta -= Delta; with one (FTMS1356, whose A0 is beta, whatever
/// alpha) beta += Delta: either way the model's frequencies move onto the measured ones. False,
/// beta unchanged, without pairs or for a Delta that is not finite.
bool recalibrateIcrRaw(std::vector<double> const& measured, std::vector<double> const& computedRaw, bool quadratic,
                       double alpha, double& beta);

/// Over the first min(lengths of computed and reference masses) pairs whose computed mass is above
/// 1e-10: the mean relative deviation r = (reference - computed) / computed, taken through ppm;
/// alpha and frequency high are multiplied by 1 + r. False, nothing changed, without such a pair or
/// for a factor that is not finite.
bool recalibrateIcrPpm(std::vector<double> const& measured, std::vector<double> const& computedMasses,
                       std::vector<double> const& referenceMasses, double& alpha, double& frequencyHigh);

}  // namespace qarn::calibration
