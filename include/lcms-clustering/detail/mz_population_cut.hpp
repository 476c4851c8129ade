#pragma once

#include <lcms-clustering/detail/tims_cluster.hpp>

#include <array>
#include <cstddef>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

/// When a closed cluster holds two ions close in m/z: the open-cluster table admits a peak within
/// mzTolerance of a cluster's centroid, so an ion a few mDa beside another that elutes (or drifts)
/// a little earlier or later is taken into its cluster. The raw peaks then form two m/z
/// populations, which this split separates.
struct MzPopulationSplit {
  /// The pooled within-population standard deviations the two population means must lie apart;
  /// 0 switches the split off.
  double separation = 0.0;
  /// The smaller separation that does where the two populations also elute or drift apart: their
  /// mean frame or mean mobility lies profileShift pooled standard deviations apart. The raw
  /// peaks of one ion spread so widely in m/z at high m/z that two ions 20 ppm apart overlap in
  /// m/z alone; one ion cut in two at any m/z keeps one elution and mobility profile in both.
  double profileSeparation = 0.0;
  double profileShift = 0.0;
  /// The m/z distance (m/z units) the two means must lie apart at least.
  double minDistance = 0.0;
  /// The share of the cluster's summed intensity each population holds at least.
  double minShare = 0.0;
  /// The peaks each population holds at least.
  std::size_t minPeaks = 1;
  /// A weak population far from a strong one: where the best cut (above) finds no split, the cut
  /// of largest separation whose smaller side holds farMinShare of the intensity (less than
  /// minShare) splits when the two means lie farSeparation pooled standard deviations apart. The
  /// best cut of a strong ion beside a neighbour of 1 or 2 % of its counts halves the strong ion,
  /// whose halves are not apart; one ion's own tail of that share never lies this far out.
  /// A far separation of 0 switches this off.
  double farSeparation = 0.0;
  double farMinShare = 0.0;

  bool enabled() const { return separation > 0; }
};

/// The m/z below which the peaks of the lower population lie, or NaN when the peaks show one
/// population. The cut is the one of largest between-population variance (Otsu) among the edges of
/// `kBins` equal m/z bins over the observed range; the populations it makes must each hold
/// minPeaks peaks and minShare of the intensity, and their intensity-weighted means must lie
/// minDistance and `separation` pooled standard deviations apart.
class MzPopulationCut {
public:
  static constexpr std::size_t kBins = 256;

  double find(std::vector<TimsCluster::TimsPeak> const& peaks, MzPopulationSplit const& s);

  /// Whether the peaks below `cut` and those at or above it have mean frames or mean mobilities
  /// `shift` pooled (intensity-weighted) standard deviations apart.
  static bool profilesApart(std::vector<TimsCluster::TimsPeak> const& peaks, double cut, double shift);

private:
  /// Whether both sides of edge e hold `peaks` peaks and `share` of the summed intensity (and
  /// some intensity).
  bool sidesHold(std::size_t e, std::size_t peaks, double share) const;

  /// The pooled within-population variance of the two sides of edge e with means m1 and m2 (m/z
  /// from the range's low end).
  double withinAt(std::size_t e, double m1, double m2) const;

  /// The edge a cut at `edge` moves to: the sparsest edge between the two sides' means (the summed
  /// intensity of the two bins on either side of it), so that a weak neighbour is cut off where
  /// the strong ion ends rather than through the tail of the strong ion. Of edges about as sparse
  /// (within 1 % of the densest bin) the one nearest the first cut wins: with three ions the gap
  /// it lies in, not the other.
  std::size_t sparsestBetween(std::size_t edge, double width) const;

  /// The cut of a weak population far from a strong one (see MzPopulationSplit::farSeparation),
  /// or NaN. Among the edges whose sides hold minPeaks peaks and farMinShare of the intensity, the
  /// one of largest separation, moved to the sparsest edge between the means, splits where the
  /// means lie minDistance and farSeparation pooled standard deviations apart.
  double farCut(MzPopulationSplit const& s, double lo, double width) const;

  /// Intensity-weighted sums of one coordinate of one population.
  struct Moments {
    double w = 0.0;
    double wx = 0.0;
    double wxx = 0.0;
    // Inline: called per peak.
    void add(double x, double weight) {
      w += weight;
      wx += weight * x;
      wxx += weight * x * x;
    }
    /// Whether the means of the two populations lie `shift` pooled standard deviations apart.
    static bool apart(std::array<Moments, 2> const& m, double shift);
  };
  struct Bin {
    std::size_t count = 0;
    double w = 0.0;
    double wx = 0.0;
    double wxx = 0.0;
    Bin operator+(Bin const& o) const { return Bin{count + o.count, w + o.w, wx + o.wx, wxx + o.wxx}; }
    Bin operator-(Bin const& o) const { return Bin{count - o.count, w - o.w, wx - o.wx, wxx - o.wxx}; }
  };
  /// The summed intensity of the two bins on either side of edge e (0 < e < kBins).
  // Inline: called per edge in the searches for the sparsest edge.
  double valleyAt(std::size_t e) const {
    double v = bins_[e - 1].w + bins_[e].w;
    if (e >= 2) v += bins_[e - 2].w;
    if (e + 1 < kBins) v += bins_[e + 1].w;
    return v;
  }
  std::array<Bin, kBins> bins_{};
  std::array<Bin, kBins + 1> below_{};
};

}  // namespace qarn::algorithm::timsclustering::tc_detail
