#pragma once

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

/// When a closed cluster holds two elutions of two ions a few mDa apart: the raw peaks of both
/// lie well inside one peak width, so they form one m/z population, and the valley between the
/// two elutions may be too shallow for the valley split of the deisotoping. The raw peaks of one
/// ion keep one m/z mean over its elution, so where the two sides of an elution valley have
/// intensity-weighted m/z means many standard errors apart, the cluster holds two ions.
struct ElutionValleySplit {
  /// The standard errors of the difference the two sides' m/z means lie apart at least (a
  /// side's standard error is its intensity-weighted m/z standard deviation over the square root
  /// of its effective number of peaks); 0 switches the split off.
  double separation = 0.0;
  /// The m/z distance (m/z units) the two means lie apart at least.
  double minDistance = 0.0;
  /// The valley's smoothed intensity is at most this fraction of the smaller of the greatest
  /// smoothed intensities before and after it; 0 switches the split off.
  double valleyRatio = 0.0;
  /// The share of the cluster's summed intensity each side holds at least.
  double minShare = 0.0;
  /// The peaks each side holds at least.
  std::size_t minPeaks = 1;

  bool enabled() const { return separation > 0 && valleyRatio > 0; }
};

/// The frame at which the elution of a cluster's peaks is cut in two (see ElutionValleySplit).
/// The chromatogram is the summed intensity per frame, smoothed by the weights 1-2-1 (a frame
/// without peaks counts 0). Of the frames v whose smoothed intensity is at most valleyRatio of
/// the smaller of the greatest smoothed intensities before and after v, whose sides (the frames
/// before v, and v with the frames after it) each hold minPeaks peaks and minShare of the
/// intensity, and whose sides' m/z means lie far enough apart, the deepest (lowest ratio; the
/// earliest of equal ones) wins. Every such frame is weighed, not only the smoothed minima, so
/// that a noise dip in one ion's flank does not hide the valley between the two ions.
/// The buffers grow to the longest elution seen and are reused, so a thread keeps one cut.
class ElutionValleyCut {
public:
  /// The first frame (indexRt) of the later side, or 0 when the cluster is not cut (a cut frame
  /// always follows the cluster's first frame, so it is never 0).
  std::uint32_t find(std::vector<TimsCluster::TimsPeak> const& peaks, ElutionValleySplit const& s) {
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

private:
  /// Fills frame_ with the sums of the frames first to last; false where a peak lies outside.
  bool accumulate(std::vector<TimsCluster::TimsPeak> const& peaks, std::uint32_t first, std::uint32_t last) {
    std::size_t const frames = static_cast<std::size_t>(last - first) + 1;
    frame_.assign(frames, Sums{});
    // m/z relative to the first peak's, so that the squared sums keep their precision.
    double const origin = peaks.front().mz;
    for (auto const& p : peaks) {
      std::size_t const at = static_cast<std::size_t>(p.indexRt - first);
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

  /// Intensity-weighted sums of the m/z (relative to the first peak's) of some frames.
  struct Sums {
    std::size_t count = 0;
    double w = 0.0;
    double wx = 0.0;
    double wxx = 0.0;
    double ww = 0.0;
    Sums operator+(Sums const& o) const { return Sums{count + o.count, w + o.w, wx + o.wx, wxx + o.wxx, ww + o.ww}; }
    Sums operator-(Sums const& o) const { return Sums{count - o.count, w - o.w, wx - o.wx, wxx - o.wxx, ww - o.ww}; }
    double mean() const { return wx / w; }
    /// The squared standard error of the mean: the weighted variance over the effective number
    /// of peaks (w * w / ww).
    double squaredError() const {
      double const m = mean();
      double const variance = std::max(0.0, wxx / w - m * m);
      return variance * ww / (w * w);
    }
  };

  /// Whether two sides each hold enough peaks and intensity and their m/z means lie far enough
  /// apart.
  static bool sidesApart(Sums const& a, Sums const& b, double total, ElutionValleySplit const& s) {
    if (a.count < s.minPeaks || b.count < s.minPeaks) return false;
    if (!(a.w > 0 && b.w > 0 && a.w >= s.minShare * total && b.w >= s.minShare * total)) return false;
    double const distance = std::fabs(b.mean() - a.mean());
    if (!(distance >= s.minDistance)) return false;
    return distance >= s.separation * std::sqrt(a.squaredError() + b.squaredError());
  }

  std::vector<Sums> frame_;
  std::vector<Sums> below_;
  std::vector<double> smooth_;
  std::vector<double> before_;
  std::vector<double> after_;
};

/// Cuts `peaks` at elution valleys (ElutionValleyCut), each part cut again the same way, and
/// appends the parts that are not cut further to `parts` (earlier frames first, peaks in their
/// order). Returns false, leaving `parts` as it was, when the peaks are not cut.
bool cutAtElutionValleys(std::vector<TimsCluster::TimsPeak> const& peaks, ElutionValleySplit const& s,
                         ElutionValleyCut& cut, std::vector<std::vector<TimsCluster::TimsPeak>>& parts);

/// Where the elution of `c` is cut at valleys (see cutAtElutionValleys): appends one cluster per
/// part to `pieces` (earlier frames first), each accumulated afresh with a new id and `c`'s
/// parent (or `c`) as its parent, releases `c`'s peaks and returns true. Returns false, leaving
/// `c` and `pieces` as they were, otherwise. Only the pieces draw ids, as in
/// splitByMzPopulations.
bool splitAtElutionValleys(TimsCluster& c, std::vector<TimsCluster>& pieces, ElutionValleySplit const& s,
                           ElutionValleyCut& cut);

}  // namespace qarn::algorithm::timsclustering::tc_detail
