#pragma once

#include <cluster-deisotoping/trace/joined_trace.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace qarn::algorithm::utils {

/// Copies a trace's samples (retention times ascending, intensities aligned) into `rt` and
/// `intensity` (their buffers reused), without the samples that hold a parallel line's intensity
/// too. Two lines closer than a peak width merge into one centroid in the spectra where the
/// centroiding cannot part them: the trace taking the merged centroid holds both lines'
/// intensity there, a spike above its level, while the line beside it has a hole. A sample is
/// left out where one of the `parallel` traces (lines a few ppm beside it) spans it strictly and
/// has no sample at it, that trace's value there (interpolated) is at least a quarter of the
/// trace's level and the sample stands above that level by at least half that value; the level
/// is read on the trace's nearest samples on either side at which the parallel trace has samples
/// of its own. A parallel trace with holes at more than a third of the trace's samples within its
/// range (or fewer than 3 such samples) is passed over: lines that merge in most spectra leave no
/// telling which trace took a merged centroid where. Returns the number of samples left out.
///
/// Error: std::invalid_argument "sizes of x and y don't match." (with a stack trace) when the
/// trace's or a parallel trace's two sequences differ in length.
std::size_t withoutMergedSamples(std::span<float const> traceRt, std::span<float const> traceIntensity,
                                 std::span<TracePiece const> parallel, std::vector<float>& rt,
                                 std::vector<float>& intensity);

}  // namespace qarn::algorithm::utils
