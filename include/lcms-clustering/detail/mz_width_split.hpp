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
  double find(TimsCluster const& c, double relativeWidth, MzWidthSplit const& s) {
    double constexpr none = std::numeric_limits<double>::quiet_NaN();
    fit_ = Fit{};
    if (!s.enabled() || !(relativeWidth > 0) || c.peaks.size() < s.minPeaks ||
        c.peaks.size() < 2 * s.minPiecePeaks)
      return none;
    double const mean = c.mzStat.mean;
    double const sd = std::sqrt(c.mzStat.variance);
    double const sigma = relativeWidth * mean;
    if (!(sigma > 0) || !(sd > s.widthFactor * sigma)) return none;
    double lo = mean + kRange * sd;
    double hi = mean - kRange * sd;
    for (auto const& p : c.peaks) {
      lo = std::min(lo, p.mz);
      hi = std::max(hi, p.mz);
    }
    lo = std::max(lo, mean - kRange * sd);
    hi = std::min(hi, mean + kRange * sd);
    if (!(hi > lo)) return none;
    double const width = (hi - lo) / static_cast<double>(kBins);
    mass_.fill(0.0);
    for (auto const& p : c.peaks) {
      double const position = (p.mz - lo) / width;
      if (!(position >= 0.0) || position > static_cast<double>(kBins)) continue;
      std::size_t const b = std::min(kBins - 1, static_cast<std::size_t>(position));
      mass_[b] += p.intensity;
    }
    double total = 0.0;
    double first = 0.0;
    for (std::size_t b = 0; b < kBins; ++b) {
      total += mass_[b];
      first += mass_[b] * centre(lo, width, b);
    }
    if (!(total > 0)) return none;
    double const centreOfMass = first / total;
    // The kurtosis of the histogram (see kMaxKurtosis).
    double second = 0.0;
    double fourth = 0.0;
    for (std::size_t b = 0; b < kBins; ++b) {
      double const d2 = (centre(lo, width, b) - centreOfMass) * (centre(lo, width, b) - centreOfMass);
      second += mass_[b] * d2;
      fourth += mass_[b] * d2 * d2;
    }
    double const kurtosis = second > 0 ? fourth * total / (second * second) : 0.0;
    // Two components of one ion's width at +-a around the mean spread sqrt(sigma^2 + a^2).
    double const half = std::sqrt(std::max(sd * sd - sigma * sigma, 0.0));
    double m1 = centreOfMass - half;
    double m2 = centreOfMass + half;
    double w1 = 0.5;
    double const scale = -0.5 / (sigma * sigma);
    for (int step = 0; step < kSteps; ++step) {
      double n1 = 0.0;
      double n2 = 0.0;
      double x1 = 0.0;
      double x2 = 0.0;
      for (std::size_t b = 0; b < kBins; ++b) {
        if (mass_[b] <= 0) continue;
        double const x = centre(lo, width, b);
        double const p1 = w1 * std::exp(scale * (x - m1) * (x - m1));
        double const p2 = (1.0 - w1) * std::exp(scale * (x - m2) * (x - m2));
        double const sum = p1 + p2;
        if (!(sum > 0)) continue;
        double const r = p1 / sum;
        n1 += mass_[b] * r;
        n2 += mass_[b] * (1.0 - r);
        x1 += mass_[b] * r * x;
        x2 += mass_[b] * (1.0 - r) * x;
      }
      if (!(n1 > 0) || !(n2 > 0)) return none;
      m1 = x1 / n1;
      m2 = x2 / n2;
      w1 = n1 / (n1 + n2);
    }
    if (m2 < m1) {
      std::swap(m1, m2);
      w1 = 1.0 - w1;
    }
    // How much of the histogram each model leaves unexplained (0: all, 2: none), over groups of
    // kMisfitGroup bins: the finer bins' counting noise would hide the difference in shape. The
    // one-ion model is a Gaussian of the histogram's own spread: one ion's raw peaks spread more
    // or less widely with its intensity (an intense ion's profile shows further into its tails),
    // so an ion wider than the batch's typical one is still one ion unless two components of
    // the typical width explain its shape clearly better than one Gaussian of its own width.
    double const norm = width / (sigma * std::sqrt(2.0 * 3.141592653589793));
    double const ownSigma = std::sqrt(second / total);
    if (!(ownSigma > 0)) return none;
    double const normOne = width / (ownSigma * std::sqrt(2.0 * 3.141592653589793));
    double const scaleOne = -0.5 / (ownSigma * ownSigma);
    double misfitOne = 0.0;
    double misfitTwo = 0.0;
    for (std::size_t g = 0; g < kBins; g += kMisfitGroup) {
      double observed = 0.0;
      double one = 0.0;
      double two = 0.0;
      for (std::size_t b = g; b < g + kMisfitGroup; ++b) {
        double const x = centre(lo, width, b);
        observed += mass_[b] / total;
        one += normOne * std::exp(scaleOne * (x - centreOfMass) * (x - centreOfMass));
        two += norm * (w1 * std::exp(scale * (x - m1) * (x - m1)) + (1.0 - w1) * std::exp(scale * (x - m2) * (x - m2)));
      }
      misfitOne += std::fabs(observed - one);
      misfitTwo += std::fabs(observed - two);
    }
    fit_ = Fit{m1, m2, w1, misfitOne, misfitTwo, kurtosis};
    if (!(m2 > m1) || !(m2 - m1 >= s.minSeparation * sigma)) return none;
    if (!(std::min(w1, 1.0 - w1) >= s.minShare)) return none;
    if (!(misfitTwo <= s.misfitRatio * misfitOne) || !(kurtosis <= kMaxKurtosis)) return none;
    // Where w1 N(x; m1, sigma) = w2 N(x; m2, sigma), kept between the two means.
    double const cut = std::clamp(0.5 * (m1 + m2) + sigma * sigma * std::log(w1 / (1.0 - w1)) / (m2 - m1), m1, m2);
    std::size_t below = 0;
    for (auto const& p : c.peaks) below += p.mz < cut ? 1 : 0;
    if (below < s.minPiecePeaks || c.peaks.size() - below < s.minPiecePeaks) return none;
    if (s.profileShift > 0 && MzPopulationCut::profilesApart(c.peaks, cut, s.profileShift)) return none;
    return cut;
  }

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
