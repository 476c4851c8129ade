/*
 * Splits clusters into m/z populations and joins clusters that turn out to be halves of one ion.
 * Both directions rest on the same MzPopulationCut: splitting follows the cuts it finds, while
 * joining requires that it finds none in the combined peaks. Pieces and merged clusters get their
 * statistics computed afresh from their peaks. The caller's cut object and buffers are reused from
 * one test to the next.
 */
#include <lcms-clustering/detail/mz_population_split.hpp>

#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

bool cutIntoMzPopulations(std::vector<TimsCluster::TimsPeak> const& peaks, MzPopulationSplit const& s,
                          MzPopulationCut& cut, std::vector<std::vector<TimsCluster::TimsPeak>>& parts) {
  auto const find = [&](std::vector<TimsCluster::TimsPeak> const& part) -> std::optional<double> {
    double const at = cut.find(part, s);
    if (std::isnan(at)) return std::nullopt;
    return at;
  };
  auto const upper = [](TimsCluster::TimsPeak const& p, double at) { return p.mz >= at; };
  return cutRepeatedly(peaks, find, upper, parts);
}

// The totals are zeroed first, so that nothing from an earlier set of peaks enters the new
// statistics.
void accumulateAfresh(TimsCluster& c) {
  c.maxI = 0.0;
  c.sumI = 0.0;
  c.recomputeStatistics();
}

TimsCluster pieceOf(TimsCluster const& source, std::vector<TimsCluster::TimsPeak>&& peaks) {
  TimsCluster piece;
  piece.peaks = std::move(peaks);
  accumulateAfresh(piece);
  // Pieces of pieces point to the first cluster: cutting cluster 7 gives parentId 7, and cutting
  // such a piece gives 7 again.
  piece.parentId = source.parentId >= 0 ? source.parentId : source.id;
  return piece;
}

bool splitByMzPopulations(TimsCluster& c, std::vector<TimsCluster>& pieces, MzPopulationSplit const& s,
                          MzPopulationCut& cut) {
  std::vector<std::vector<TimsCluster::TimsPeak>> parts;
  // On false, c and pieces are unchanged; on true, c is left without peaks and the caller should
  // go on with the pieces.
  if (!cutIntoMzPopulations(c.peaks, s, cut, parts)) return false;
  for (auto& part : parts) pieces.push_back(pieceOf(c, std::move(part)));
  std::vector<TimsCluster::TimsPeak>().swap(c.peaks);
  return true;
}

bool halvesOfOneIon(TimsCluster const& a, TimsCluster const& b, HalvesMerge const& merge,
                    MzPopulationSplit const& split, MzPopulationCut& cut,
                    std::vector<TimsCluster::TimsPeak>& both) {
  double const window =
      merge.windowOf(a.mzStat.mean, std::sqrt(a.mzStat.variance), std::sqrt(b.mzStat.variance));
  if (!(std::fabs(a.mzStat.mean - b.mzStat.mean) < window)) return false;
  // Ranges that merely touch count as overlapping, here and for mobility. These cheap tests come
  // before the copying of peaks below.
  if (a.rtMin > b.rtMax || b.rtMin > a.rtMax) return false;
  if (a.mobObservedMin > b.mobObservedMax || b.mobObservedMin > a.mobObservedMax) return false;
  auto const match = [&](RunningStatistic const& x, RunningStatistic const& y) {
    double const sd = std::sqrt(0.5 * (x.variance + y.variance));
    // The allowed shift scales with the common spread: with both variances 9 and a profileMatch of
    // 0.5, the means may differ by 1.5.
    return std::fabs(x.mean - y.mean) <= merge.profileMatch * sd;
  };
  if (!match(a.rtStat, b.rtStat) || !match(a.mobStat, b.mobStat)) return false;
  both.assign(a.peaks.begin(), a.peaks.end());
  both.insert(both.end(), b.peaks.begin(), b.peaks.end());
  // The test may cut off a population as small as the smaller cluster, so that a weak ion
  // beside a strong one is not taken for its other half.
  MzPopulationSplit test = split;
  // This also keeps the joined set at no fewer than twice minPeaks, so find does not give up
  // merely for its size.
  test.minPeaks = std::min({split.minPeaks, a.peaks.size(), b.peaks.size()});
  double const sumA = a.sumI;
  double const sumB = b.sumI;
  // For sums of 90 and 10 the share is at most 0.5 * 10 / 100 = 0.05, half of what the weaker
  // cluster holds.
  if (sumA + sumB > 0) test.minShare = std::min(split.minShare, 0.5 * std::min(sumA, sumB) / (sumA + sumB));
  return std::isnan(cut.find(both, test));
}

void mergeHalves(TimsCluster& into, TimsCluster& from) {
  std::size_t const n = into.peaks.size();
  into.peaks.insert(into.peaks.end(), from.peaks.begin(), from.peaks.end());
  std::vector<TimsCluster::TimsPeak>().swap(from.peaks);
  auto const streamOrder = [](TimsCluster::TimsPeak const& x, TimsCluster::TimsPeak const& y) {
    return x.indexRt < y.indexRt || (x.indexRt == y.indexRt && x.mobility > y.mobility);
  };
  // Both runs must already be in stream order, by frame and then by falling mobility;
  // inplace_merge only interleaves them. Cutting by push_back keeps that order within a piece.
  std::inplace_merge(into.peaks.begin(), into.peaks.begin() + static_cast<std::ptrdiff_t>(n), into.peaks.end(),
                     streamOrder);
  accumulateAfresh(into);
}

std::size_t mergeHalvesOfIons(std::vector<TimsCluster>& clusters, HalvesMerge const& merge,
                              MzPopulationSplit const& split, MzPopulationCut& cut) {
  if (!merge.enabled() || clusters.size() < 2) return 0;
  std::vector<std::size_t> byMz(clusters.size());
  for (std::size_t i = 0; i < byMz.size(); ++i) byMz[i] = i;
  std::stable_sort(byMz.begin(), byMz.end(), [&](std::size_t x, std::size_t y) {
    return clusters[x].mzStat.mean < clusters[y].mzStat.mean;
  });
  // The widest cluster bounds how far apart two candidates may lie.
  double widestSd = 0.0;
  for (TimsCluster const& c : clusters)
    if (c.mzStat.variance > 0) widestSd = std::max(widestSd, std::sqrt(c.mzStat.variance));
  std::vector<bool> gone(clusters.size(), false);
  std::vector<TimsCluster::TimsPeak> both;
  std::size_t merges = 0;
  for (std::size_t k = 0; k < byMz.size(); ++k) {
    if (gone[byMz[k]]) continue;
    for (std::size_t l = k + 1; l < byMz.size(); ++l) {
      std::size_t const j = byMz[l];
      if (gone[j]) continue;
      std::size_t const i = byMz[k];
      // Read anew on each pass, because a merge into cluster i shifts its mean.
      double const mzI = clusters[i].mzStat.mean;
      if (!(clusters[j].mzStat.mean - mzI < merge.windowOf(mzI, widestSd, 0.0))) break;
      if (!halvesOfOneIon(clusters[i], clusters[j], merge, split, cut, both)) continue;
      // The merged cluster takes the lower position, so the survivors keep their order in the
      // vector.
      std::size_t const keep = std::min(i, j);
      std::size_t const drop = std::max(i, j);
      mergeHalves(clusters[keep], clusters[drop]);
      gone[drop] = true;
      ++merges;
      // Cluster i now lives on in j, which stands later in byMz and gets its own turn as the outer
      // cluster.
      if (drop == i) break;
    }
  }
  if (merges == 0) return 0;
  std::size_t w = 0;
  for (std::size_t i = 0; i < clusters.size(); ++i)
    if (!gone[i]) {
      // Closes the gaps in place; the test avoids moving a cluster onto itself.
      if (w != i) clusters[w] = std::move(clusters[i]);
      ++w;
    }
  clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(w), clusters.end());
  return merges;
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
