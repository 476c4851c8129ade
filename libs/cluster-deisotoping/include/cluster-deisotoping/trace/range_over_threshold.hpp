#pragma once

#include <datastructures/closed_interval.hpp>

#include <span>

namespace qarn::algorithm::cluster_deisotoping {

/// The retention-time (or mobility) interval of a trace above a fraction of its maximum.
///
/// With a the first position of the largest value of y and the threshold t = min(fraction * y[a],
/// y[a]): L and R are where the trace crosses t on the outside of the first and the last value
/// at or above t (linear interpolation with the neighbouring sample, or the end of the trace
/// when that value is at the end; the ends of the trace when no value reaches t). [L, R] goes to
/// `unscaled` when it is not null; the result stretches it by `scale` around x[a] and cuts it to
/// the trace: [max(x0, x[a] - (x[a] - L) * scale), min(xlast, x[a] + (R - x[a]) * scale)].
/// Everything in single precision. An empty trace gives [0, 0] (also in `unscaled`).
///
/// Error: a logic error "in getRangeOverThreshold: wrong size" when x and y differ in length.
ClosedInterval<float> getRangeOverThreshold(std::span<float const> y, std::span<float const> x, float fraction,
                                            float scale, ClosedInterval<float>* unscaled);

}  // namespace qarn::algorithm::cluster_deisotoping
