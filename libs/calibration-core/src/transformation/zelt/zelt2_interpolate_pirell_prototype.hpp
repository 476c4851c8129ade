#pragma once

// The interpolation of interpolation mode 10 of the ZELT2 polynomial: between (or beyond) two
// parent polynomials, linear in the square root of the parent mass.

#include <calibration-core/interfaces/i_calibration_polynomial_simple.hpp>

#include <utility>
#include <vector>

namespace qarn::calibration::Transformation::detail {

/// The coefficients of (1 - l) P_lo(a w) + l P_hi(b w) for the parent mass pm, with
/// l = (sqrt(pm) - sqrt(M_lo)) / (sqrt(M_hi) - sqrt(M_lo)), a = sqrt(M_lo / pm), b = sqrt(M_hi / pm):
/// coefficient j = a^j (1 - l) C_lo[j] + b^j l C_hi[j], a missing coefficient counting as 0.
/// M_lo >= M_hi (or a comparison with a NaN that fails) throws std::invalid_argument "Parent mass M2
/// must be greater than M1.".
std::vector<double> interpolatePirellPrototype(std::vector<double> const& lowerCoefficients, double lowerParentMass,
                                               std::vector<double> const& upperCoefficients, double upperParentMass,
                                               double parentMass);

/// The common argument range of the two parents scaled to pm (each range times sqrt(pm / M)):
/// [larger minimum, smaller maximum]. When that range is empty, logs WARN "Strange calibration.
/// Can't determine a common w range during interpolation. Using that of the first polynomial at
/// M=<M_lo>" on "qarn.calibration_core.Zelt2Transformator" and returns the lower parent's scaled
/// range. The same check and error as interpolatePirellPrototype.
std::pair<double, double> interpolatePirellPrototypeMinMaxArg(ICalibrationPolynomialSimple const& lower,
                                                              ICalibrationPolynomialSimple const& upper, double parentMass);

}  // namespace qarn::calibration::Transformation::detail
