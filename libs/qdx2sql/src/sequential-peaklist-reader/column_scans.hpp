#pragma once

#include <cstddef>

// The whole-column tests of the sequential peak-list reader, run on every spectrum's m/z and
// intensity columns: on processors with AVX-512F eight or sixteen elements at a time, elsewhere
// element by element. Both forms answer alike for every input (they compare, they compute nothing).
namespace qarn::io::spr_details {

/// True when the `n` values ascend: each is >= the one before it (equal neighbours allowed) and
/// none is NaN.
bool columnAscends(const double* values, std::size_t n);
bool columnAscends(const float* values, std::size_t n);

/// True when some of the `n` values is NaN, infinite or below zero (-0.0 counts as zero).
bool columnHasUnusable(const float* values, std::size_t n);
bool columnHasUnusable(const double* values, std::size_t n);

/// The element-by-element forms, which the vector forms must match.
bool columnAscendsByElement(const double* values, std::size_t n);
bool columnAscendsByElement(const float* values, std::size_t n);
bool columnHasUnusableByElement(const float* values, std::size_t n);
bool columnHasUnusableByElement(const double* values, std::size_t n);

/// True for a value columnHasUnusable counts.
bool isUnusableValue(float value);
bool isUnusableValue(double value);

}  // namespace qarn::io::spr_details
