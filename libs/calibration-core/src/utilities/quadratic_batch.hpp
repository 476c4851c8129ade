#pragma once

// A vectorised D-index-to-mass conversion for the models whose raw axis is linear in the D-index
// and whose mass polynomial is the time-of-flight quadratic (RILinear with RMQuadratic<SquareRoot>).
// It computes, lane by lane, the very operations of the element formulas in the same order, with
// correctly rounded IEEE square roots and divisions, so every result has the bits the scalar
// conversion gives.

#include <cstddef>

namespace qarn::calibration::Functors {

/// The numbers the element formulas use, read once from a model.
struct QuadraticDIndexToMass {
  double indexOffset;  // raw = (d + indexOffset) * rawStep + rawOrigin
  double rawStep;
  double rawOrigin;
  double a0;           // discriminant = delta - 4 * a2 * |raw - a0|, formed as RMQuadratic forms it
  double a2;
  double sigma;        // q = -0.5 * (sigma * sqrt(discriminant) + b)
  double b;
  double delta;        // mass = signed square of (a0 - raw) / q
};

/// Where the square roots go. Every choice gives the same bits; only the speed differs.
/// - kForProcessor: kAlternating on processors whose divide and square-root unit is slow beside
///   their multiply-add units (Intel's), kHardware elsewhere (AMD's, whose unit takes the division
///   and the square root of a register in fewer cycles than the dozen multiply-adds of the exact
///   square root).
/// - kHardware: the square-root instruction for every register.
/// - kAlternating: every other register takes its square root on the multiply-add units, so
///   that the divide unit and those share the work.
enum class QuadraticSquareRoots { kForProcessor, kHardware, kAlternating };

/// Converts the `n` D-indices of `in` into masses in `out` (which may be `in`, or else does not
/// overlap it) in order, eight at a time, and returns how many leading elements it converted: all
/// `n` when every element has a mass. It stops before the first group of eight (or the last, shorter
/// one) holding an element that would fail (negative discriminant) and leaves that group and the
/// rest unwritten; it converts nothing (returns 0) when the processor offers no vector unit this
/// conversion is written for (AVX-512F). The caller converts the rest through the element formulas,
/// which report the failure as they always do.
std::size_t quadraticDIndexToMassBatch(QuadraticDIndexToMass const& c, double const* in, double* out, std::size_t n,
                                       QuadraticSquareRoots roots = QuadraticSquareRoots::kForProcessor);

/// quadraticDIndexToMassBatch of `values` in place (the same masses, the same stop) that also
/// compares each mass with the one before it: when it converted all `n`, `ascending` tells whether
/// every mass is >= the one before it and none is NaN (else `ascending` is unspecified).
std::size_t quadraticDIndexToMassBatchInOrder(QuadraticDIndexToMass const& c, double* values, std::size_t n,
                                              bool& ascending,
                                              QuadraticSquareRoots roots = QuadraticSquareRoots::kForProcessor);

/// quadraticDIndexToMassBatchInOrder from `in` into `out` (which may be `in`, or else does not
/// overlap it): quadraticDIndexToMassBatch with the order verdict.
std::size_t quadraticDIndexToMassBatchInOrder(QuadraticDIndexToMass const& c, double const* in, double* out,
                                              std::size_t n, bool& ascending,
                                              QuadraticSquareRoots roots = QuadraticSquareRoots::kForProcessor);

}  // namespace qarn::calibration::Functors
