#include <cluster-deisotoping/trace/merged_samples.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qarn::algorithm::utils {

namespace {

/// Retention times of one spectrum agree to far better than this (seconds); spectra lie at least
/// tens of milliseconds apart.
constexpr float kSameSpectrum = 1e-3f;

/// Whether `other` spans `t` strictly and has no sample at it.
bool holeAt(std::span<float const> other, float t) {
  if (other.empty() || !(other.front() < t - kSameSpectrum) || !(t + kSameSpectrum < other.back())) return false;
  auto const at = std::lower_bound(other.begin(), other.end(), t - kSameSpectrum);
  return at == other.end() || !(std::abs(*at - t) <= kSameSpectrum);
}

/// The value of a trace at `t` between its samples (t strictly within its range).
float valueAt(TracePiece const& piece, float t) {
  auto const after = static_cast<std::size_t>(std::upper_bound(piece.rt.begin(), piece.rt.end(), t) - piece.rt.begin());
  std::size_t const before = after - 1;
  float const span = piece.rt[after] - piece.rt[before];
  float const f = span > 0.0f ? (t - piece.rt[before]) / span : 0.0f;
  return piece.intensity[before] + f * (piece.intensity[after] - piece.intensity[before]);
}

/// Whether sample i of the trace holds the intensity of `piece`'s line too: the piece has a hole
/// at it, and the sample stands above the trace's level there (read on its nearest samples at
/// which the piece has samples of its own) by at least half of the piece's value there, a value of
/// at least a quarter of that level. A hole in a line much weaker than the trace, or a sample at
/// the trace's level, says nothing of a merge.
bool mergedWith(std::span<float const> rt, std::span<float const> intensity, std::size_t i,
                TracePiece const& piece) {
  float const t = rt[i];
  if (!holeAt(piece.rt, t)) return false;
  std::size_t left = i, right = i;
  while (left > 0 && holeAt(piece.rt, rt[left - 1])) --left;
  while (right + 1 < rt.size() && holeAt(piece.rt, rt[right + 1])) ++right;
  bool const hasLeft = left > 0, hasRight = right + 1 < rt.size();
  if (!hasLeft && !hasRight) return false;
  float level = 0.0f;
  if (hasLeft && hasRight) {
    float const t0 = rt[left - 1], t1 = rt[right + 1];
    float const f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
    level = intensity[left - 1] + f * (intensity[right + 1] - intensity[left - 1]);
  } else {
    level = hasLeft ? intensity[left - 1] : intensity[right + 1];
  }
  float const beside = valueAt(piece, t);
  return beside >= 0.25f * level && intensity[i] - level >= 0.5f * beside;
}

/// Whether the trace and `piece` are two lines that the centroiding parts in most spectra: the
/// piece has a hole at no more than a third of the trace's samples within the piece's range (at
/// least 3 of them). Lines closer than that merge in most spectra, and a hole says nothing of
/// which trace took the merged centroid where.
bool partedMostly(std::span<float const> rt, TracePiece const& piece) {
  if (piece.rt.empty()) return false;
  std::size_t within = 0, holes = 0;
  for (float const t : rt) {
    if (!(piece.rt.front() < t - kSameSpectrum) || !(t + kSameSpectrum < piece.rt.back())) continue;
    ++within;
    if (holeAt(piece.rt, t)) ++holes;
  }
  return within >= 3 && 3 * holes <= within;
}

}  // namespace

std::size_t withoutMergedSamples(std::span<float const> traceRt, std::span<float const> traceIntensity,
                                 std::span<TracePiece const> parallel, std::vector<float>& rt,
                                 std::vector<float>& intensity) {
  if (traceRt.size() != traceIntensity.size()) QARN_THROW(std::invalid_argument("sizes of x and y don't match."));
  for (TracePiece const& piece : parallel) {
    if (piece.rt.size() != piece.intensity.size()) QARN_THROW(std::invalid_argument("sizes of x and y don't match."));
  }
  // The samples are copied first and the merged ones marked by a NaN retention time, one line
  // beside at a time, then left out in place: the buffers are all the room taken.
  rt.assign(traceRt.begin(), traceRt.end());
  intensity.assign(traceIntensity.begin(), traceIntensity.end());
  for (TracePiece const& piece : parallel) {
    if (!partedMostly(traceRt, piece)) continue;
    for (std::size_t i = 0; i < traceRt.size(); ++i) {
      if (mergedWith(traceRt, traceIntensity, i, piece)) rt[i] = std::nanf("");
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rt.size(); ++i) {
    if (std::isnan(rt[i])) continue;
    rt[kept] = rt[i];
    intensity[kept] = intensity[i];
    ++kept;
  }
  std::size_t const dropped = rt.size() - kept;
  rt.resize(kept);
  intensity.resize(kept);
  return dropped;
}

}  // namespace qarn::algorithm::utils
