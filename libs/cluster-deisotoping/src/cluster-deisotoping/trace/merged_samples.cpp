/*
 * Copies a trace without the spikes it shows where a parallel line has a gap, and returns how many
 * samples it dropped. A sample goes only if some line misses its time and its intensity exceeds
 * the samples kept on both sides of the run.
 */
#include <cluster-deisotoping/trace/merged_samples.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <stdexcept>

namespace qarn::algorithm::utils {
namespace {

/// Whether `line` spans retention time `t` without a sample at it.
bool missesWithin(TracePiece const& line, float t) {
  // The binary search needs ascending times, and the match is exact, with no tolerance.
  if (line.rt.empty() || t < line.rt.front() || t > line.rt.back()) return false;
  auto const at = std::lower_bound(line.rt.begin(), line.rt.end(), t);
  return at == line.rt.end() || *at != t;
}

}  // namespace

std::size_t dropMergedSamples(TracePiece const& trace, std::span<TracePiece const> parallel, std::vector<float>& rt,
                              std::vector<float>& intensity) {
  rt.clear();
  intensity.clear();
  if (trace.rt.size() != trace.intensity.size()) QARN_THROW(std::invalid_argument("sizes of x and y don't match."));
  for (TracePiece const& line : parallel) {
    if (line.rt.size() != line.intensity.size()) QARN_THROW(std::invalid_argument("sizes of x and y don't match."));
  }
  auto const inGap = [&parallel](float t) {
    return std::any_of(parallel.begin(), parallel.end(), [t](TracePiece const& line) { return missesWithin(line, t); });
  };
  std::size_t const n = trace.rt.size();
  std::size_t dropped = 0;
  std::size_t i = 0;
  while (i < n) {
    if (!inGap(trace.rt[i])) {
      rt.push_back(trace.rt[i]);
      intensity.push_back(trace.intensity[i]);
      ++i;
      continue;
    }
    // A run of samples in gaps, between the samples before and after it (where there are any).
    std::size_t end = i;
    while (end < n && inGap(trace.rt[end])) ++end;
    // With the whole trace in gaps there is no neighbour to compare with, so nothing is dropped.
    bool const bounded = i > 0 || end < n;
    for (std::size_t k = i; k < end; ++k) {
      float const v = trace.intensity[k];
      // For intensities 5, 9, 4, 6 with the middle two in gaps, 9 exceeds both 5 and 6 and is
      // dropped, while 4 is kept. At a trace end the one existing neighbour decides.
      bool const spike = bounded && (i == 0 || v > trace.intensity[i - 1]) && (end == n || v > trace.intensity[end]);
      if (spike) {
        ++dropped;
        continue;
      }
      rt.push_back(trace.rt[k]);
      intensity.push_back(v);
    }
    i = end;
  }
  return dropped;
}

}  // namespace qarn::algorithm::utils
