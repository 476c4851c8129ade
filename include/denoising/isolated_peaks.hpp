#pragma once

#include <denoising/noise_statistics.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

// The peak tests of the LC-MS online denoiser, usable on their own: partner search in sorted m/z
// columns, the random-peak test (test 1) and the isolation test (test 2).
namespace qarn::algorithm {

/// Stands for "no value" among partner distances.
inline constexpr double kNoDistance = std::numeric_limits<double>::max();

/// The 2n buffer positions around position i of a buffer of s entries, ascending: symmetric where
/// possible, shifted to stay inside the buffer at either end. Throws std::invalid_argument when
/// s < 2n + 1.
void indicesForNeighbors(std::size_t i, std::size_t s, std::size_t nNeighbors, std::vector<std::size_t>& out);

/// Nearest partner of x in the ascending `values`. The cursor moves forward over every following
/// value <= x; the partner is the value at the cursor or the next one, whichever is nearer (the
/// one at the cursor on a tie). Callers testing ascending x keep the cursor across calls, so a
/// whole column is matched in one forward pass. Throws std::invalid_argument on an empty range.
/// Inline: the peak tests call it per peak and neighbour.
inline void minDistancePartner(std::span<double const> values, std::size_t& cursor, double x, double& distance,
                               std::size_t& partner) {
  if (values.empty()) QARN_THROW(std::invalid_argument("xp_ip must not be empty"));
  std::size_t const last = values.size() - 1;
  if (cursor > last) cursor = last;
  while (cursor < last && values[cursor + 1] <= x) ++cursor;
  partner = cursor;
  distance = std::abs(x - values[cursor]);
  if (cursor < last) {
    double const next = std::abs(values[cursor + 1] - x);
    if (next < distance) {
      partner = cursor + 1;
      distance = next;
    }
  }
}

namespace isolated_peaks_detail {

inline void compareExchange(double& a, double& b) {
  double const low = std::min(a, b);
  b = std::max(a, b);
  a = low;
}

/// The median of the `count` smallest of `sorted`, or kNoDistance when count is 0.
inline double medianOfFirst(double const* sorted, std::size_t count) {
  if (count == 0) return kNoDistance;
  if (count % 2 == 1) return sorted[count / 2];
  return 0.5 * (sorted[count / 2 - 1] + sorted[count / 2]);
}

}  // namespace isolated_peaks_detail

/// Median of the entries of `v` below kNoDistance (sorts `v`); kNoDistance when there are none.
/// A NaN entry (a distance between infinite m/z values) counts as no value, so that the sort
/// always sees a strict weak order.
/// Inline, as its two helpers: test 1 calls it twice per peak.
inline double medianMinValue(std::vector<double>& v) {
  using namespace isolated_peaks_detail;
  for (double& x : v) x = std::isnan(x) ? kNoDistance : x;
  if (v.size() == 4) {
    // Two calls per peak with 2n = 4 entries in the map reader: a branch-free sorting network.
    compareExchange(v[0], v[1]);
    compareExchange(v[2], v[3]);
    compareExchange(v[0], v[2]);
    compareExchange(v[1], v[3]);
    compareExchange(v[1], v[2]);
  } else {
    std::sort(v.begin(), v.end());
  }
  auto const end = std::lower_bound(v.begin(), v.end(), kNoDistance);
  return medianOfFirst(v.data(), static_cast<std::size_t>(end - v.begin()));
}

/// Buffers of the peak tests, kept by a caller that tests many spectra so that the tests
/// allocate nothing once they have grown.
struct PeakTestWorkspace {
  std::vector<std::size_t> cursors;
  std::vector<double> nearest;
  std::vector<double> secondNearest;
  /// Test 1's verdicts and noise samples of the spectrum being tested.
  std::vector<std::uint8_t> verdicts;
  std::vector<double> samples;
};

/// Test 1's non-random verdict for the peak at m/z `x` against the neighbour columns (none
/// empty): the median second-nearest partner distance exceeds A times the median nearest
/// distance, or the median nearest distance lies within `reachPpm` ppm of x. The second form
/// keeps a line whose partners scatter by a few ppm from spectrum to spectrum while another true
/// line lies close beside it (a near-isobar), so that the ratio of the two distances stays small
/// although the line recurs in every neighbour; random peaks, spread over the whole m/z range,
/// almost never meet a partner that close in most neighbours. 0 leaves the ratio test alone.
/// `ws.cursors` holds one cursor per neighbour (see minDistancePartner) and `ws.nearest`,
/// `ws.secondNearest` one slot each. Inline: called per peak.
inline bool nonRandomPeak(double x, std::vector<std::span<double const>> const& neighbors, double nonRandomFactor,
                          PeakTestWorkspace& ws, double reachPpm = 0.0) {
  std::size_t const k = neighbors.size();
  for (std::size_t j = 0; j < k; ++j) {
    auto const v = neighbors[j];
    double d1 = 0.0;
    std::size_t p = 0;
    minDistancePartner(v, ws.cursors[j], x, d1, p);
    double const below = p > 0 ? x - v[p - 1] : kNoDistance;
    double const above = p + 1 < v.size() ? v[p + 1] - x : kNoDistance;
    ws.nearest[j] = d1;
    ws.secondNearest[j] = std::min(below, above);
  }
  double const dist1 = medianMinValue(ws.nearest);
  double const dist2 = medianMinValue(ws.secondNearest);
  return dist2 > nonRandomFactor * dist1 || dist1 <= reachPpm * 1.0e-6 * x;
}

/// The half of test 1 that needs no noise statistics: `verdicts[i]` = 1 when peak i of `mz` is
/// non-random against `neighbors`, else 0. Returns false, leaving `verdicts` empty, when some
/// neighbour is empty (test 1 then keeps every row). Spectra may be judged in any order and at
/// the same time, each with its own workspace.
/// `reachPpm` as for nonRandomPeak.
bool nonRandomPeakVerdicts(std::span<double const> mz, std::vector<std::span<double const>> const& neighbors,
                           double nonRandomFactor, std::vector<std::uint8_t>& verdicts, PeakTestWorkspace& ws,
                           double reachPpm = 0.0);

/// The samples test 1 feeds into the noise statistics for one spectrum, given the verdicts of
/// nonRandomPeakVerdicts: the intensity of every 10th random (not non-random) peak, in row order.
/// They depend on the verdicts only; the caller adds them to the statistics in stream order.
template <class Intensity>
void noiseSamplesOfRandomPeaks(std::span<std::uint8_t const> verdicts, std::span<Intensity const> intensity,
                               std::vector<double>& samples) {
  samples.clear();
  std::size_t randomPeaks = 0;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    if (verdicts[i] != 0) continue;
    if (++randomPeaks % 10 == 0) samples.push_back(static_cast<double>(intensity[i]));
  }
}

/// Test 1's kept rows given the verdicts of nonRandomPeakVerdicts (`comparable` its result) and
/// the 0.95-quantile estimate of the noise read before the spectrum's samples were added: the
/// same rows as indicesOfNonRandomAndIntensivePeaks on the same spectrum and neighbours.
template <class Intensity>
void keptRowsOfTest1(std::span<std::uint8_t const> verdicts, bool comparable, std::span<Intensity const> intensity,
                     double intensityFactor, double threshold, std::vector<std::size_t>& out) {
  out.clear();
  std::size_t const n = intensity.size();
  if (!comparable) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(i);
    return;
  }
  bool const intensiveTestOn = threshold > 0.0;
  double const intensiveLimit = intensityFactor * threshold;
  for (std::size_t i = 0; i < n; ++i) {
    if (verdicts[i] != 0 || (intensiveTestOn && static_cast<double>(intensity[i]) > intensiveLimit)) out.push_back(i);
  }
}

/// Test 1 for one spectrum (m/z values `mz` ascending, intensities `intensity`) against the m/z
/// columns of its neighbour spectra: a peak is kept when it is non-random (nonRandomPeak) or
/// intensive (intensity > B times the 0.95-quantile estimate of the noise, the estimate read once
/// before the first peak and only when positive). Every 10th random peak of the call feeds
/// `noise`. With an empty neighbour every row is kept and the noise statistics are not touched.
/// `out` receives the kept rows ascending.
template <class Intensity>
void indicesOfNonRandomAndIntensivePeaks(std::span<double const> mz, std::span<Intensity const> intensity,
                                         std::vector<std::span<double const>> const& neighbors,
                                         double nonRandomFactor, double intensityFactor, NoiseStatistics& noise,
                                         std::vector<std::size_t>& out, PeakTestWorkspace& ws, double reachPpm = 0.0) {
  // The estimate is read before this spectrum's samples go in.
  double const threshold = noise.quantileEstimate(2);
  bool const comparable = nonRandomPeakVerdicts(mz, neighbors, nonRandomFactor, ws.verdicts, ws, reachPpm);
  noiseSamplesOfRandomPeaks(std::span<std::uint8_t const>(ws.verdicts), intensity, ws.samples);
  for (double const sample : ws.samples) noise.add(sample);
  keptRowsOfTest1(std::span<std::uint8_t const>(ws.verdicts), comparable, intensity, intensityFactor, threshold, out);
}

template <class Intensity>
void indicesOfNonRandomAndIntensivePeaks(std::span<double const> mz, std::span<Intensity const> intensity,
                                         std::vector<std::span<double const>> const& neighbors,
                                         double nonRandomFactor, double intensityFactor, NoiseStatistics& noise,
                                         std::vector<std::size_t>& out) {
  PeakTestWorkspace ws;
  indicesOfNonRandomAndIntensivePeaks(mz, intensity, neighbors, nonRandomFactor, intensityFactor, noise, out, ws);
}

/// Test 2 over `selected` (ascending m/z of a spectrum's kept peaks) against the kept-peak m/z of
/// its neighbours: position k is isolated when its nearest partner over all neighbours lies
/// farther than `tolerance` (an empty neighbour has no partner; without neighbours every position
/// is isolated). Positions within `selected`, ascending, go to `notIsolated` or `isolated`.
void indicesOfIsolatedPeaks(std::span<double const> selected, std::vector<std::span<double const>> const& neighbors,
                            double tolerance, std::vector<std::size_t>& notIsolated, std::vector<std::size_t>& isolated,
                            std::vector<std::size_t>& cursors);

void indicesOfIsolatedPeaks(std::span<double const> selected, std::vector<std::span<double const>> const& neighbors,
                            double tolerance, std::vector<std::size_t>& notIsolated, std::vector<std::size_t>& isolated);

}  // namespace qarn::algorithm
