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
  std::uint32_t find(std::vector<TimsCluster::TimsPeak> const& peaks, ElutionValleySplit const& s);

private:
  /// Fills frame_ with the sums of the frames first to last; false where a peak lies outside.
  bool accumulate(std::vector<TimsCluster::TimsPeak> const& peaks, std::uint32_t first, std::uint32_t last);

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
  static bool sidesApart(Sums const& a, Sums const& b, double total, ElutionValleySplit const& s);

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
