#pragma once

#include <cstddef>

namespace qarn::io {

/// Writes the `n` floats of `in` to `out` as doubles, each as static_cast<double> gives it (every
/// float is a double; a signalling NaN comes out quiet, as the scalar conversion gives it): on
/// processors with AVX-512F eight at a time, elsewhere one by one. `out` does not overlap `in`.
void widenFloats(const float* in, double* out, std::size_t n);

}  // namespace qarn::io
