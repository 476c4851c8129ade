/*
 * Cuts clusters that are much wider in m/z than is typical of their batch and whose shape fits two
 * ions better than one. The median relative width of the batch sets the expected width of an ion.
 * MzWidthCut then fits two Gaussians of that width to a cluster's intensity histogram and compares
 * them with a single Gaussian of the histogram's own spread. Cuts are first found for the whole
 * batch and then applied together, with NaN standing for a cluster to leave whole. The batch
 * passed in is used up, and the result is the returned vector.
 */
#include <lcms-clustering/detail/mz_width_split.hpp>

#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

double typicalRelativeMzWidth(std::vector<TimsCluster> const& batch, MzWidthSplit const& s,
                              std::vector<double>& spreads) {
  spreads.clear();
  for (TimsCluster const& c : batch) {
    if (c.peaks.size() < s.minPeaks || !(c.mzStat.mean > 0) || !(c.mzStat.variance > 0)) continue;
    spreads.push_back(std::sqrt(c.mzStat.variance) / c.mzStat.mean);
  }
  // The test for empty is separate because minClusters may be 0, and the median needs at least one
  // value. The 0.0 tells splitWideClusters that no typical width is known.
  if (spreads.empty() || spreads.size() < s.minClusters) return 0.0;
  // An even number of spreads gives the upper of the two middle ones: of 4, the one at index 2.
  auto const middle = spreads.begin() + static_cast<std::ptrdiff_t>(spreads.size() / 2);
  std::nth_element(spreads.begin(), middle, spreads.end());
  return *middle;
}

std::vector<TimsCluster> cutClustersAtMz(std::vector<TimsCluster>& batch, std::vector<double> const& cuts,
                                         std::size_t& made) {
  std::size_t count = 0;
  for (double const at : cuts) count += std::isnan(at) ? 0 : 1;
  if (count == 0) return std::move(batch);
  // Added to the caller's count, not assigned: each cut makes one cluster more, so 10 clusters
  // with 3 cuts become 13.
  made += count;
  std::vector<TimsCluster> out;
  out.reserve(batch.size() + count);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    TimsCluster& c = batch[i];
    double const at = cuts[i];
    if (std::isnan(at)) {
      out.push_back(std::move(c));
      continue;
    }
    std::size_t below = 0;
    // Counted beforehand so that both halves are allocated once at their exact size. The
    // comparison must match the one that distributes the peaks.
    for (auto const& p : c.peaks) below += p.mz < at ? 1 : 0;
    std::vector<TimsCluster::TimsPeak> lower;
    std::vector<TimsCluster::TimsPeak> upper;
    lower.reserve(below);
    upper.reserve(c.peaks.size() - below);
    for (auto const& p : c.peaks) (p.mz < at ? lower : upper).push_back(p);
    out.push_back(pieceOf(c, std::move(lower)));
    out.push_back(pieceOf(c, std::move(upper)));
    std::vector<TimsCluster::TimsPeak>().swap(c.peaks);
  }
  return out;
}

std::vector<TimsCluster> splitWideClusters(std::vector<TimsCluster>& batch, MzWidthSplit const& s,
                                           MzWidthCut& cut, std::vector<double>& spreads,
                                           std::vector<double>& cuts, std::size_t& made) {
  if (!s.enabled()) return std::move(batch);
  double const width = typicalRelativeMzWidth(batch, s, spreads);
  if (!(width > 0)) return std::move(batch);
  cuts.resize(batch.size());
  // cuts[i] belongs to batch[i], so the batch must not be reordered before the cuts are applied.
  for (std::size_t i = 0; i < batch.size(); ++i) cuts[i] = cut.find(batch[i], width, s);
  return cutClustersAtMz(batch, cuts, made);
}

double MzWidthCut::find(TimsCluster const& c, double relativeWidth, MzWidthSplit const& s) {
  double constexpr none = std::numeric_limits<double>::quiet_NaN();
  // Cleared first, so that an early return does not leave the fit of an earlier cluster behind.
  fit_ = Fit{};
  if (!s.enabled() || !(relativeWidth > 0) || c.peaks.size() < s.minPeaks ||
      c.peaks.size() < 2 * s.minPiecePeaks)
    return none;
  double const mean = c.mzStat.mean;
  double const sd = std::sqrt(c.mzStat.variance);
  double const sigma = relativeWidth * mean;
  if (!(sigma > 0) || !(sd > s.widthFactor * sigma)) return none;
  // lo starts at the upper limit and hi at the lower one, so the peaks pull them apart. The
  // clamping afterwards stops a stray peak from stretching the bins over mostly empty m/z.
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
    // Peaks beyond the clamped range are left out of the histogram; one exactly at hi goes into
    // the last bin.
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
  // A Gaussian has a kurtosis of 3 and two equal narrow lines have 1, so a high value points to
  // long tails around one centre instead of two ions.
  double const kurtosis = second > 0 ? fourth * total / (second * second) : 0.0;
  // Two components of one ion's width at +-a around the mean spread sqrt(sigma^2 + a^2).
  double const half = std::sqrt(std::max(sd * sd - sigma * sigma, 0.0));
  double m1 = centreOfMass - half;
  double m2 = centreOfMass + half;
  double w1 = 0.5;
  double const scale = -0.5 / (sigma * sigma);
  // Expectation maximisation with a fixed width: only the two means and the share w1 move. Since
  // both components have the same sigma, their normalising factors cancel in r and are left out.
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
      // Far from both means the exponentials can underflow to zero, and the division below would
      // be 0 / 0.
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
  // The steps may let the means change places; the tests and the cut below need m1 as the lower
  // one.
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
    // The inner loop has no bound of its own, so kBins must be a multiple of kMisfitGroup.
    for (std::size_t b = g; b < g + kMisfitGroup; ++b) {
      double const x = centre(lo, width, b);
      observed += mass_[b] / total;
      one += normOne * std::exp(scaleOne * (x - centreOfMass) * (x - centreOfMass));
      two += norm * (w1 * std::exp(scale * (x - m1) * (x - m1)) + (1.0 - w1) * std::exp(scale * (x - m2) * (x - m2)));
    }
    misfitOne += std::fabs(observed - one);
    misfitTwo += std::fabs(observed - two);
  }
  // Stored before the acceptance tests, so the fit is kept even when they refuse the cut.
  fit_ = Fit{m1, m2, w1, misfitOne, misfitTwo, kurtosis};
  if (!(m2 > m1) || !(m2 - m1 >= s.minSeparation * sigma)) return none;
  if (!(std::min(w1, 1.0 - w1) >= s.minShare)) return none;
  if (!(misfitTwo <= s.misfitRatio * misfitOne) || !(kurtosis <= kMaxKurtosis)) return none;
  // Where w1 N(x; m1, sigma) = w2 N(x; m2, sigma), kept between the two means.
  double const cut = std::clamp(0.5 * (m1 + m2) + sigma * sigma * std::log(w1 / (1.0 - w1)) / (m2 - m1), m1, m2);
  std::size_t below = 0;
  for (auto const& p : c.peaks) below += p.mz < cut ? 1 : 0;
  // The shares above weigh intensity; this counts peaks, so that neither piece becomes too small.
  if (below < s.minPiecePeaks || c.peaks.size() - below < s.minPiecePeaks) return none;
  // Here a difference in retention time or mobility rules the cut out, whereas in
  // MzPopulationCut::find it speaks for one.
  if (s.profileShift > 0 && MzPopulationCut::profilesApart(c.peaks, cut, s.profileShift)) return none;
  return cut;
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
