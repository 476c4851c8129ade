/*
 * Cuts a cluster in retention time where its chromatogram dips between two maxima and the m/z
 * means before and after the dip differ. Peaks are summed per frame, the summed intensities are
 * smoothed, and the deepest dip whose two sides pass the tests gives the frame of the cut.
 * ElutionValleyCut keeps its work arrays between calls, so one object must not serve two threads
 * at once. The free functions turn the frames found into parts and the parts into new clusters.
 */
#include <lcms-clustering/detail/elution_valley_split.hpp>

#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

bool cutAtElutionValleys(std::vector<TimsCluster::TimsPeak> const& peaks, ElutionValleySplit const& s,
                         ElutionValleyCut& cut, std::vector<std::vector<TimsCluster::TimsPeak>>& parts) {
  // Frame 0 can stand for "no cut" because a real cut lies at least one frame after the first.
  auto const find = [&](std::vector<TimsCluster::TimsPeak> const& part) -> std::optional<std::uint32_t> {
    std::uint32_t const at = cut.find(part, s);
    if (at == 0) return std::nullopt;
    return at;
  };
  auto const later = [](TimsCluster::TimsPeak const& p, std::uint32_t at) { return p.indexRt >= at; };
  return cutRepeatedly(peaks, find, later, parts);
}

bool splitAtElutionValleys(TimsCluster& c, std::vector<TimsCluster>& pieces, ElutionValleySplit const& s,
                           ElutionValleyCut& cut) {
  std::vector<std::vector<TimsCluster::TimsPeak>> parts;
  if (!cutAtElutionValleys(c.peaks, s, cut, parts)) return false;
  for (auto& part : parts) pieces.push_back(pieceOf(c, std::move(part)));
  // Swapping with a temporary gives the memory back, which clear() would not do; the pieces hold
  // the peaks now. When nothing was cut, c still has its peaks.
  std::vector<TimsCluster::TimsPeak>().swap(c.peaks);
  return true;
}

std::uint32_t ElutionValleyCut::find(std::vector<TimsCluster::TimsPeak> const& peaks, ElutionValleySplit const& s) {
  // The maximum with 1 ensures at least two peaks even if minPeaks is 0, so front() and back() are
  // valid below.
  if (!s.enabled() || peaks.size() < 2 * std::max<std::size_t>(s.minPeaks, 1)) return 0;
  // The peaks come in stream order (by frame), so the first and last peaks give the frame
  // range and one pass accumulates the frames; peaks in any other order take a second pass.
  std::uint32_t first = peaks.front().indexRt;
  std::uint32_t last = peaks.back().indexRt;
  if (!(first <= last && accumulate(peaks, first, last))) {
    first = last = peaks.front().indexRt;
    for (auto const& p : peaks) {
      first = std::min(first, p.indexRt);
      last = std::max(last, p.indexRt);
    }
    // accumulate clears the sums of the broken first pass, and it cannot fail here because first
    // and last are now the true extremes.
    accumulate(peaks, first, last);
  }
  std::size_t const frames = frame_.size();
  if (frames < 3) return 0;
  // below_[v]: the sums of the frames before v; smooth_: the smoothed chromatogram;
  // before_[v] / after_[v]: its greatest value before v / after v.
  below_.resize(frames + 1);
  smooth_.resize(frames);
  before_.resize(frames);
  after_.resize(frames);
  below_[0] = Sums{};
  for (std::size_t v = 0; v < frames; ++v) {
    below_[v + 1] = below_[v] + frame_[v];
    double const previous = v > 0 ? frame_[v - 1].w : 0.0;
    double const next = v + 1 < frames ? frame_[v + 1].w : 0.0;
    // The weights 1/4, 1/2, 1/4 keep a single empty frame from passing for a deep valley:
    // intensities 8, 0, 8 become 4, 4, 4.
    smooth_[v] = 0.25 * (previous + next) + 0.5 * frame_[v].w;
  }
  before_[0] = 0.0;
  for (std::size_t v = 1; v < frames; ++v) before_[v] = std::max(before_[v - 1], smooth_[v - 1]);
  after_[frames - 1] = 0.0;
  for (std::size_t v = frames - 1; v > 0; --v) after_[v - 1] = std::max(after_[v], smooth_[v]);
  Sums const& all = below_[frames];
  if (!(all.w > 0)) return 0;

  std::size_t best = 0;
  double bestRatio = 0.0;
  // Intensities 8, 8, 0, 0, 8, 8 smooth to 6, 6, 2, 2, 6, 6. Frames 2 and 3 both have the ratio
  // 2/6; the earlier one wins the tie, and the cut at first + 2 puts the valley frame into the
  // later part.
  for (std::size_t v = 1; v + 1 < frames; ++v) {
    double const top = std::min(before_[v], after_[v]);
    if (!(top > 0)) continue;
    double const ratio = smooth_[v] / top;
    if (!(ratio <= s.valleyRatio) || (best != 0 && !(ratio < bestRatio))) continue;
    if (!sidesApart(below_[v], all - below_[v], all.w, s)) continue;
    best = v;
    bestRatio = ratio;
  }
  return best == 0 ? 0 : first + static_cast<std::uint32_t>(best);
}

bool ElutionValleyCut::accumulate(std::vector<TimsCluster::TimsPeak> const& peaks, std::uint32_t first,
                                  std::uint32_t last) {
  std::size_t const frames = static_cast<std::size_t>(last - first) + 1;
  frame_.assign(frames, Sums{});
  // m/z relative to the first peak's, so that the squared sums keep their precision.
  double const origin = peaks.front().mz;
  for (auto const& p : peaks) {
    std::size_t const at = static_cast<std::size_t>(p.indexRt - first);
    // The unsigned difference wraps for a frame before first, so it serves as an index only after
    // this test.
    if (p.indexRt < first || at >= frames) return false;
    double const w = p.intensity;
    double const x = p.mz - origin;
    Sums& f = frame_[at];
    f.count += 1;
    f.w += w;
    f.wx += w * x;
    f.wxx += w * x * x;
    f.ww += w * w;
  }
  return true;
}

bool ElutionValleyCut::sidesApart(Sums const& a, Sums const& b, double total, ElutionValleySplit const& s) {
  if (a.count < s.minPeaks || b.count < s.minPeaks) return false;
  if (!(a.w > 0 && b.w > 0 && a.w >= s.minShare * total && b.w >= s.minShare * total)) return false;
  double const distance = std::fabs(b.mean() - a.mean());
  if (!(distance >= s.minDistance)) return false;
  // The means must also differ by a multiple of their combined error, so two elution maxima at the
  // same m/z stay together.
  return distance >= s.separation * std::sqrt(a.squaredError() + b.squaredError());
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
