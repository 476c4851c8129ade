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

/// Converts `n` D-indices from `in` into masses in `out` (which may be `in`) when every element has
/// a mass: then returns true. Returns false without writing anything when some element would fail
/// (negative discriminant), when `n` is 0, or when the processor offers no vector unit this
/// conversion is written for (AVX-512F); the caller then converts through the element formulas,
/// which report the failure as they always do.
bool quadraticDIndexToMassBatch(QuadraticDIndexToMass const& c, double const* in, double* out, std::size_t n);

}  // namespace qarn::calibration::Functors
