#pragma once

// Whether a set of calibrants determines the model a fit is asked for, and whether the fit that came
// back describes its own calibrants. A least-squares fit always returns coefficients; on masses
// that repeat, or lie within a few ppm of one another, or spread too little for the number of
// terms, those coefficients follow the noise and the model is wrong everywhere away from the
// calibrants. Such fits are refused instead of being handed out as a calibration.
//
// The model is a polynomial t = c0 + c1 x + c2 x^2 + c3 x^3 in an abscissa x (the square root of
// the shifted mass for the time-of-flight fits, the raw value for the linear one); a fit frees some
// of the four coefficients, holds the others, and may fit a mass shift too.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace qarn::calibration::detail {

/// Masses closer than this (relative) to a neighbour count as one mass; also the slack the error of
/// a returned model at its calibrants has over the least-squares fit.
inline constexpr double kDistinctMassTolerance = 3e-6;

/// The terms one fit determines: bit i of `polynomial` for coefficient i, `massShift` when the mass
/// shift is fitted as well.
struct FittedTerms {
  unsigned polynomial = 0;
  bool massShift = false;
  /// A reweighted (robust) fit: not the least-squares fit of its terms, so its residuals are not
  /// compared with one.
  bool robust = false;

  /// The number of free coefficients.
  std::size_t count() const;
};

/// The number of distinct masses: sorted, a mass starts a new group when it lies more than
/// `relativeTolerance` times its magnitude above the previous mass (groups chain).
std::size_t distinctMassCount(std::vector<double> masses, double relativeTolerance);

/// Weighted least squares of t in the free coefficients of `terms.polynomial`, the others held at
/// `coefficients`, by Householder QR with column pivoting on the columns scaled to unit norm.
/// Writes the free coefficients and returns the pivot ratio |R_11| / |R_pp| (an estimate of the
/// condition number of the scaled system); infinite when a pivot vanishes (then nothing is written).
double leastSquares(std::vector<double> const& x, std::vector<double> const& t, std::vector<double> const& weights,
                    unsigned polynomial, std::array<double, 4>& coefficients);

/// How a calibrator reports calibrants it cannot fit.
enum class Refusal {
  /// std::invalid_argument "<prefix> Invalid calibration data: <why>" (the time-of-flight fits).
  invalidData,
  /// std::runtime_error "<prefix> Invalid calibration data: coefficients ill-defined: <why>" (the
  /// linear fit).
  illDefined,
};

/// Refuses calibrants that hold fewer distinct masses than `terms` has free coefficients.
void requireDistinctMasses(std::string const& prefix, int modeId, std::vector<double> const& masses,
                           FittedTerms const& terms, Refusal refusal = Refusal::invalidData);

/// Refuses calibrants whose abscissae x leave the polynomial columns of `terms` so ill-conditioned
/// that the solver cannot know the coefficients to a ppm.
void requireWellConditioned(std::string const& prefix, int modeId, std::vector<double> const& x, FittedTerms const& terms,
                            Refusal refusal = Refusal::invalidData);

/// How a residual of the model becomes a relative mass error.
enum class ResidualScale {
  /// t is the raw flight time of m = x^2: dm/m = 2 dt / (x t'(x)).
  flightTime,
  /// t is the mass itself: dm/m = dt / t.
  mass,
};

/// Refuses a returned model whose weighted rms relative mass error at its calibrants exceeds that of
/// the least-squares fit of the same free terms (the others held at the returned values) by more
/// than kDistinctMassTolerance: a fit that does not describe the calibrants it was made from.
void requireFitsCalibrants(std::string const& prefix, int modeId, std::vector<double> const& x, std::vector<double> const& t,
                           std::vector<double> const& weights, unsigned polynomial, std::array<double, 4> const& returned,
                           ResidualScale scale, Refusal refusal = Refusal::invalidData);

}  // namespace qarn::calibration::detail
