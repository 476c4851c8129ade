#pragma once

#include <cstdint>
#include <span>

// Correlation of two sampled traces (retention times x, intensities y) over their common range.

namespace qarn::math::interpolation_details {

/// The linear interpolation rule: a query within `epsilon` (relative to the sample spacing) of a
/// sample takes that sample's value.
template <class T>
struct LinearInterpolate {
  T epsilon = T(0);
};

/// Writes the value of the trace (x ascending, y aligned) at every query into `output`, in query
/// order: queries at or before x[0] take y[0], at or after the last x the last y; in between the
/// linear interpolation between the two samples around the query, with t the query's fraction of
/// the way between them, y[k] when t < epsilon and y[k + 1] when 1 - t < epsilon. The queries are
/// expected ascending: the search cursor only moves forward, so a run costs time linear in both
/// lengths.
///
/// Errors (std::invalid_argument with a stack trace): "x size not equal y size", "x must not be
/// empty", and "output size not equal query size" when `output` cannot take one value per query.
void interpolate_LC_worker(std::span<float const> x, std::span<float const> y, std::span<float const> queries,
                           std::span<float> output, LinearInterpolate<float> const& rule);

}  // namespace qarn::math::interpolation_details

namespace qarn::algorithm::utils {

namespace details {

/// The part of the trace (x ascending, y aligned) that covers [lower, upper]: it starts at the
/// sample nearest to `lower` from below or above (the first sample at or above `lower`, or the
/// one before it when `lower` lies below their midpoint; the last sample when none reaches
/// `lower`), and ends after the first sample at or above `upper` when that is the first sample or
/// `upper` lies above its midpoint with the sample before, otherwise before it (at the end of x
/// when no sample reaches `upper`). A lower bound above the upper one collapses both to their
/// mean. `xOut` and `yOut` view the same positions of x and y.
///
/// Error: std::invalid_argument "sizes of x and y don't match." (with a stack trace).
void findRange(std::span<float const> x, std::span<float const> y, float lower, float upper,
               std::span<float const>& xOut, std::span<float const>& yOut);

}  // namespace details

/// Pearson correlation of trace 2 against trace 1 over their common retention-time range, at the
/// shifts i * |step| of trace 2 for i = -c ... c, c = floor(min(|maxShift|, combined span) / |step|)
/// (only the zero shift when step is 0). A shift counts when the overlap is at least
/// `minOverlap` of the union of both spans (or the union has zero width) and both traces have at
/// least `minPoints` samples in the overlap; trace 2 is then interpolated at trace 1's positions
/// and r computed with single-precision sums (0 for a trace of variance below 1e-12).
///
/// Outputs: `corrZero` the correlation at zero shift, `best` the largest correlation and
/// `bestShift` its shift; every output is NaN when it was not computed (an empty trace, or no
/// shift that counted).
///
/// Error: std::invalid_argument "sizes of x and y don't match." (with a stack trace) when a
/// trace's two sequences differ in length.
void correlateSignals(std::span<float const> x1, std::span<float const> y1, std::span<float const> x2,
                      std::span<float const> y2, double step, double maxShift, double minOverlap,
                      std::uint64_t minPoints, double& corrZero, double& best, double& bestShift);

}  // namespace qarn::algorithm::utils
