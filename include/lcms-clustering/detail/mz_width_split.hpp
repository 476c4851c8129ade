#pragma once

#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

/// When a closed cluster holds two ions that co-elute and co-drift a few ppm apart in m/z: their
/// raw peaks overlap in m/z so far that the population cut (MzPopulationCut) sees one population,
/// but together they spread wider than one ion's peaks do. One ion's relative m/z spread (standard
/// deviation over m/z) is the same for every ion of a run, so the typical spread of a batch's
/// clusters (most of which hold one ion) is taken as one ion's. A cluster clearly wider than that,
/// which two components of that width explain better than one, whose m/z profile is not
/// heavy-tailed and whose two sides elute and drift together, is cut where the two components'
/// weighted densities cross.
struct MzWidthSplit {
  /// A cluster's intensity-weighted m/z standard deviation must exceed one ion's by this factor
  /// to be fitted; 0 switches the split off.
  double widthFactor = 0.0;
  /// The fitted component means lie at least this many single-ion standard deviations apart.
  double minSeparation = 0.0;
  /// Each component holds at least this share of the fitted intensity.
  double minShare = 0.0;
  /// The two components leave at most this share of what one component of one ion's width at
  /// the mean leaves unexplained (the summed absolute difference between histogram and model).
  double misfitRatio = 0.0;
  /// The pooled standard deviations the two pieces' mean frames and mean mobilities lie apart at
  /// most: two co-eluting ions share one profile, while the two elutions of one ion whose m/z
  /// drifts over time, or two ions eluting one after the other, do not (0: no limit).
  double profileShift = 0.0;
  /// Clusters with fewer peaks neither take part in one ion's width nor are cut.
  std::size_t minPeaks = 1;
  /// One ion's width is measured only from a batch with at least so many such clusters; a batch
  /// with fewer is not cut.
  std::size_t minClusters = 1;
  /// Each piece holds at least so many peaks.
  std::size_t minPiecePeaks = 1;

  bool enabled() const { return widthFactor > 0; }
};

/// The median relative m/z standard deviation (sd / mean m/z) of the clusters of `batch` with at
/// least minPeaks peaks, or 0 when fewer than minClusters clusters have them. `spreads` is the
/// caller's buffer.
double typicalRelativeMzWidth(std::vector<TimsCluster> const& batch, MzWidthSplit const& s,
                              std::vector<double>& spreads);

/// The two-component test of one cluster (see MzWidthSplit): an intensity-weighted m/z histogram
/// over the cluster's mean +- kRange standard deviations, fitted by a few EM steps with two
/// Gaussians of one ion's width (means and shares free), and compared with one Gaussian of the
/// histogram's own mean and spread (one ion, however wide its raw peaks spread). Holds its histogram: one per thread, reused for every cluster.
class MzWidthCut {
public:
  static constexpr std::size_t kBins = 64;
  /// The histogram reaches so many of the cluster's standard deviations to each side of its mean.
  static constexpr double kRange = 4.0;
  /// The EM steps of the fit (from two components at the mean -+ the excess spread).
  static constexpr int kSteps = 40;
  /// The greatest kurtosis (fourth central moment over the squared variance; 3 for a Gaussian) of
  /// a cluster that is cut: two ions of one width have at most about 3, one ion with a heavy
  /// tail (a narrow core in a wider halo) well above it.
  static constexpr double kMaxKurtosis = 3.6;
  /// The misfits are summed over groups of so many bins (half a standard deviation of the
  /// cluster each).
  static constexpr std::size_t kMisfitGroup = 4;

  /// The fitted model of the last call of find (all 0 where it stopped before the fit): the two
  /// means (lower first), the lower component's share, the misfits of one and of two components
  /// and the histogram's kurtosis.
  struct Fit {
    double mean1 = 0.0;
    double mean2 = 0.0;
    double share1 = 0.0;
    double misfitOne = 0.0;
    double misfitTwo = 0.0;
    double kurtosis = 0.0;
  };

  /// The m/z below which the peaks of the lower ion lie, or NaN where the cluster is not cut.
  /// `relativeWidth`: one ion's m/z standard deviation over its m/z (0: nothing is cut).
  double find(TimsCluster const& c, double relativeWidth, MzWidthSplit const& s);

  Fit const& fit() const { return fit_; }

private:
  static double centre(double lo, double width, std::size_t b) { return lo + width * (static_cast<double>(b) + 0.5); }

  std::array<double, kBins> mass_{};
  Fit fit_;
};

/// The batch with every cluster whose `cuts` entry is a number replaced by its two pieces cut
/// there (the peaks below the cut first, peaks in their order), in cluster order; the batch is
/// left without peaks where it was cut. Only the pieces draw ids, one after the other in cluster
/// order, so that the ids do not depend on the threads that found the cuts. `made` counts the
/// clusters added.
std::vector<TimsCluster> cutClustersAtMz(std::vector<TimsCluster>& batch, std::vector<double> const& cuts,
                                         std::size_t& made);

/// The whole step on one thread: one ion's width from `batch`, then every cluster that holds two
/// ions by `cut` replaced by its two pieces (see cutClustersAtMz). `cuts` and `spreads` are the
/// caller's buffers.
std::vector<TimsCluster> splitWideClusters(std::vector<TimsCluster>& batch, MzWidthSplit const& s,
                                           MzWidthCut& cut, std::vector<double>& spreads,
                                           std::vector<double>& cuts, std::size_t& made);

}  // namespace qarn::algorithm::timsclustering::tc_detail
