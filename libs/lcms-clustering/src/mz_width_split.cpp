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
  if (spreads.empty() || spreads.size() < s.minClusters) return 0.0;
  auto const middle = spreads.begin() + static_cast<std::ptrdiff_t>(spreads.size() / 2);
  std::nth_element(spreads.begin(), middle, spreads.end());
  return *middle;
}

std::vector<TimsCluster> cutClustersAtMz(std::vector<TimsCluster>& batch, std::vector<double> const& cuts,
                                         std::size_t& made) {
  std::size_t count = 0;
  for (double const at : cuts) count += std::isnan(at) ? 0 : 1;
  if (count == 0) return std::move(batch);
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
  for (std::size_t i = 0; i < batch.size(); ++i) cuts[i] = cut.find(batch[i], width, s);
  return cutClustersAtMz(batch, cuts, made);
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
