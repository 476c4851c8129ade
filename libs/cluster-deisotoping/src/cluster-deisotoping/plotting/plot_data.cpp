/*
 * Compares two lists of isotope clusters and arranges their differences into groups for plotting.
 * plotDelta drives the work: it marks similar clusters as matched, records which clusters share
 * intensity, lets getPlotData form groups around the rest, and sorts the groups by intensity
 * before plotting. Overlap lists and handled flags are indexed by position in the input lists, so
 * those lists must keep their order throughout. The plot calls end in the notice of
 * pythonEnabledErr.
 */
#include <cluster-deisotoping/plotting/plot_data.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

double intensitySum(IsotopeClusterToPlot const& c) {
  double sum = 0.0;
  for (ClusterToPlot const& m : c.m_connected.m_clusters) sum += m.m_intensity;
  return sum;
}

/// The minimal-standard linear congruential generator (16807, 0, 2^31 - 1).
class MinStd {
public:
  // A state of zero would stay zero under multiplication, so a seed that is a multiple of the
  // modulus becomes 1.
  explicit MinStd(std::uint64_t seed) : m_state(seed % kModulus == 0 ? 1 : seed % kModulus) {}
  std::uint64_t next() {
    // The state stays below 2^31, so the product fits easily into 64 bits before the reduction.
    m_state = (m_state * 16807u) % kModulus;
    return m_state;
  }

private:
  static constexpr std::uint64_t kModulus = 2147483647u;
  std::uint64_t m_state;
};

}  // namespace

PlotData::PlotData(IsotopeClusterToPlot cluster, std::int32_t position, std::int32_t count, std::string label,
                   std::string color, bool exclusive)
    : m_isotopeCluster(std::move(cluster)),
      m_position(position),
      m_count(count),
      m_label(std::move(label)),
      m_color(std::move(color)),
      m_exclusive(exclusive) {}

void plotMultipleClusters(std::shared_ptr<InputDataBase const> const&, PlotGroup const&) { pythonEnabledErr(); }

// Tests charge, m/z, retention time and summed intensity in turn. The m/z tolerance is taken at
// the first cluster's mass, so swapping the arguments can change the answer near the limit.
bool areClustersSimilar(IsotopeClusterToPlot const& a, IsotopeClusterToPlot const& b,
                        DeisotopingParameters const& params) {
  if (a.m_connected.m_charge != b.m_connected.m_charge) return false;
  double const tolerance = params.massToleranceAt(a.m_mz);
  if (std::abs(a.m_mz - b.m_mz) > tolerance) return false;
  if (std::abs(a.m_connected.m_rt - b.m_connected.m_rt) > 6.0) return false;
  double const sa = intensitySum(a);
  double const sb = intensitySum(b);
  // The larger sum may exceed the smaller by 30 percent: 125 against 100 passes, 140 against 100
  // does not.
  if (std::max(sa, sb) / std::min(sa, sb) > 1.3) return false;
  return true;
}

// Computes the share of each cluster's intensity that both have in common, matching members by id
// and counting the smaller of their two intensities. With a = {1: 10, 2: 30} and b = {2: 20, 3:
// 60}, the shared part is 20, so overlapA is 20/40 = 0.5 and overlapB is 20/80 = 0.25.
void computeOverlap(IsotopeClusterToPlot const& a, IsotopeClusterToPlot const& b, double& overlapA, double& overlapB) {
  std::map<std::uint64_t, double> byId;
  double sumB = 0.0;
  for (ClusterToPlot const& m : b.m_connected.m_clusters) {
    byId[m.m_clusterId] = m.m_intensity;
    sumB += m.m_intensity;
  }
  double sumA = 0.0, shared = 0.0;
  for (ClusterToPlot const& m : a.m_connected.m_clusters) {
    sumA += m.m_intensity;
    auto const found = byId.find(m.m_clusterId);
    if (found != byId.end()) shared += std::min(m.m_intensity, found->second);
  }
  overlapA = shared / sumA;
  overlapB = shared / sumB;
}

void getPlotOverlaps(std::vector<IsotopeClusterToPlot> const& first, std::vector<IsotopeClusterToPlot> const& second,
                     OverlapLists& firstOverlaps, OverlapLists& secondOverlaps, double threshold) {
  // Resizing keeps entries that are already there, so the lists should arrive empty, as they do
  // from plotDelta.
  firstOverlaps.resize(first.size());
  secondOverlaps.resize(second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = 0; j < second.size(); ++j) {
      double a = 0.0, b = 0.0;
      computeOverlap(first[i], second[j], a, b);
      // The two directions are judged separately: shares of 0.5 and 0.25 at a threshold of 0.3
      // list j under i but not i under j.
      if (a > threshold) firstOverlaps[i].push_back(j);
      if (b > threshold) secondOverlaps[j].push_back(i);
    }
  }
}

// Forms one group around each unhandled cluster of own that has at least level overlaps. The
// leader takes position 1 and its partners follow in overlap order, so a leader overlapping
// clusters 3 and 5 gives positions 1 to 3 with a count of 3. Partners join even if they are
// already handled.
void getPlotData2(bool firstResult, int level, std::vector<IsotopeClusterToPlot> const& own,
                  std::vector<IsotopeClusterToPlot> const& other, OverlapLists const& ownOverlaps,
                  OverlapLists const& otherOverlaps, std::vector<bool>& ownHandled, std::vector<bool>& otherHandled,
                  std::vector<PlotGroup>& groups) {
  std::string const ownLabel = firstResult ? "[1]" : "[2]";
  std::string const ownColor = firstResult ? "white" : "gray";
  std::string const otherLabel = firstResult ? "[2]" : "[1]";
  std::string const otherColor = firstResult ? "gray" : "white";
  for (std::size_t u = 0; u < own.size(); ++u) {
    if (ownHandled[u] || ownOverlaps[u].size() < static_cast<std::size_t>(std::max(level, 0))) continue;
    auto const count = static_cast<std::int32_t>(ownOverlaps[u].size() + 1);
    PlotGroup group;
    group.emplace_back(own[u], 1, count, ownLabel, ownColor, true);
    std::int32_t position = 2;
    for (std::uint64_t b : ownOverlaps[u]) {
      auto const& back = otherOverlaps[b];
      // A partner is exclusive if it overlaps nothing in return or only this leader. It then needs
      // no group of its own and is marked as handled; a partner tied to other clusters stays open.
      bool const exclusive = back.empty() || (back.size() == 1 && back.front() == u);
      if (exclusive) otherHandled[b] = true;
      group.emplace_back(other[b], position++, count, otherLabel, otherColor, exclusive);
    }
    groups.push_back(std::move(group));
    ownHandled[u] = true;
  }
}

std::vector<PlotGroup> getPlotData(std::vector<IsotopeClusterToPlot> const& first,
                                   std::vector<IsotopeClusterToPlot> const& second, OverlapLists const& firstOverlaps,
                                   OverlapLists const& secondOverlaps, std::vector<bool> const& firstMatched,
                                   std::vector<bool> const& secondMatched) {
  // Matched clusters start as handled, so they lead no group but can still appear as partners.
  std::vector<bool> handled1 = firstMatched;
  std::vector<bool> handled2 = secondMatched;
  std::vector<PlotGroup> groups;
  // Clusters with the most overlaps lead first and can absorb their exclusive partners. Level 0
  // accepts any overlap count, so clusters left over by then get a group each.
  for (int level : {2, 1, 0}) {
    getPlotData2(true, level, first, second, firstOverlaps, secondOverlaps, handled1, handled2, groups);
    getPlotData2(false, level, second, first, secondOverlaps, firstOverlaps, handled2, handled1, groups);
  }
  bool const all = std::all_of(handled1.begin(), handled1.end(), [](bool b) { return b; }) &&
                   std::all_of(handled2.begin(), handled2.end(), [](bool b) { return b; });
  if (!all) throwLogic("cluster not handled");
  return groups;
}

// Ranks a group by its strongest exclusive member. Shared partners are left out, so a strong
// cluster that appears in several groups does not lift all of them.
double getPlotDataIntensity(PlotGroup const& group) {
  double best = 0.0;
  for (PlotData const& d : group) {
    if (d.m_exclusive) best = std::max(best, intensitySum(d.m_isotopeCluster));
  }
  return best;
}

// Shuffles the positions 0 to n - 1 by swapping from the end downwards. The fixed seed gives the
// same order on each run: for n = 3 the draws 16807 % 3 = 1 and 282475249 % 2 = 1 lead to {0, 2,
// 1}.
std::vector<std::size_t> plotShuffleOrder(std::size_t n) {
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  MinStd random(1);
  for (std::size_t i = n; i > 1; --i) {
    std::size_t const j = static_cast<std::size_t>(random.next() % i);
    std::swap(order[i - 1], order[j]);
  }
  return order;
}

void plotAllIsotopeClusters(std::shared_ptr<InputDataBase const> const& input,
                            std::vector<IsotopeClusterToPlot> const& clusters, qarn::logging::Logger& logger) {
  std::vector<std::size_t> const order = plotShuffleOrder(clusters.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (logger.isEnabled(Level::INFO)) {
      LoggerStream(logger, Level::INFO) << "plot cluster " << i + 1 << " of " << order.size() << '\n';
    }
    plotIsotopeCluster(input, clusters[order[i]], "cluster_", std::nullopt, false);
  }
}

void plotDelta(std::shared_ptr<InputDataBase const> const& input, std::vector<IsotopeClusterToPlot> const& first,
               std::vector<IsotopeClusterToPlot> const& second, DeisotopingParameters const& firstParams,
               DeisotopingParameters const& secondParams, qarn::logging::Logger& logger) {
  std::vector<bool> matched1(first.size(), false);
  std::vector<bool> matched2(second.size(), false);
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = 0; j < second.size(); ++j) {
      // The search goes on after a match, so one cluster can mark several similar ones in the
      // other list.
      if (areClustersSimilar(first[i], second[j], firstParams)) matched1[i] = matched2[j] = true;
    }
  }
  auto const unmatched = [](std::vector<bool> const& v) { return std::count(v.begin(), v.end(), false); };
  if (logger.isEnabled(Level::TRACE)) {
    LoggerStream(logger, Level::TRACE) << "features in 1: " << first.size();
    LoggerStream(logger, Level::TRACE) << "features exclusively found in 1: " << unmatched(matched1);
    LoggerStream(logger, Level::TRACE) << "features in 2: " << second.size();
    LoggerStream(logger, Level::TRACE) << "features exclusively found in 2: " << unmatched(matched2);
  }
  // The smaller limit applies to both lists, so an overlap above either setting is recorded.
  double const threshold = std::min(firstParams.maxClusterOverlap, secondParams.maxClusterOverlap);
  OverlapLists ov1, ov2;
  getPlotOverlaps(first, second, ov1, ov2, threshold);
  std::vector<PlotGroup> groups = getPlotData(first, second, ov1, ov2, matched1, matched2);
  // Equal intensities keep their order, so that the plots repeat.
  std::stable_sort(groups.begin(), groups.end(), [](PlotGroup const& a, PlotGroup const& b) {
    return getPlotDataIntensity(a) > getPlotDataIntensity(b);
  });
  for (std::size_t u = 0; u < groups.size(); ++u) {
    if (logger.isEnabled(Level::TRACE)) LoggerStream(logger, Level::TRACE) << "plot " << u << " of " << groups.size();
    // Set after sorting, so the index is the group's rank by intensity.
    for (PlotData& d : groups[u]) d.m_plotIndex = static_cast<std::int32_t>(u);
    plotMultipleClusters(input, groups[u]);
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping
