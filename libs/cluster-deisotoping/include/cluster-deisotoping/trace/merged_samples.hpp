#pragma once

#include <cluster-deisotoping/trace/joined_trace.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace qarn::algorithm::utils {

/// Copies the samples of `trace` into `rt` and `intensity` (cleared first; their buffers reused)
/// except those that a parallel line merged into. Two lines a peak width apart are centroided as
/// two in most spectra and as one in others; the one centroid, of both lines' counts, falls on
/// one trace and leaves a gap in the other at that spectrum, and stands above the trace's own
/// samples around it. So a sample is left out where it lies at a retention time that some trace
/// of `parallel` spans (lies between its first and last sample) without a sample there, and
/// rises above the samples next to the run of such samples it belongs to (the one on either side
/// that the trace has; a trace all of whose samples lie in such gaps keeps them). The retention
/// times of samples from one spectrum are the same value in every trace, so a gap is an exact
/// miss. Returns the number of samples left out.
///
/// Error: std::invalid_argument "sizes of x and y don't match." (with a stack trace) when a
/// trace's two sequences differ in length.
std::size_t dropMergedSamples(TracePiece const& trace, std::span<TracePiece const> parallel, std::vector<float>& rt,
                              std::vector<float>& intensity);

}  // namespace qarn::algorithm::utils
