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

/// Whether the trace's samples over [lower, upper] (the part findRange gives) follow a profile
/// rather than scatter about one level: the mean square of their successive differences is below
/// their variance. For independent scatter about a constant level that ratio (von Neumann's) is
/// about 2, for a smooth profile sampled densely it is near 0; 1 lies halfway. A correlation
/// with a trace that scatters about one level over the common range measures the scatter alone.
/// Fewer than 5 samples, or samples of one value, count as a profile: a straight ramp over n
/// samples has the ratio 12 / (n (n + 1)), 1 at n = 3 and 0.6 at n = 4, too near the cut to tell
/// a flank from scatter.
///
/// Error: std::invalid_argument "sizes of x and y don't match." (with a stack trace).
bool followsProfile(std::span<float const> x, std::span<float const> y, float lower, float upper);

}  // namespace qarn::algorithm::utils
