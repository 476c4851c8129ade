#pragma once

#include <cluster-deisotoping/records/cluster_plot_records.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qarn::logging {
class Logger;
}

// The comparison of two deisotoping results of the same input and the grouping of their clusters
// into plots, for debugging runs. The groups go to the plotting entries, which in this system only
// write their one-time notice; the counts are logged.
namespace qarn::algorithm::cluster_deisotoping {

class InputDataBase;
struct DeisotopingParameters;

/// One entry of a plot group.
struct PlotData {
  IsotopeClusterToPlot m_isotopeCluster;
  /// The group's plot number, set when the groups are plotted.
  std::int32_t m_plotIndex = 0;
  /// 1-based position in the group (1 = the group's main entry).
  std::int32_t m_position = 0;
  std::int32_t m_count = 0;
  /// "[1]" (first result) or "[2]".
  std::string m_label;
  /// "white" (first result) or "gray".
  std::string m_color;
  /// The main entry, or a partner that overlaps nothing but the main entry.
  bool m_exclusive = false;

  PlotData(IsotopeClusterToPlot cluster, std::int32_t position, std::int32_t count, std::string label,
           std::string color, bool exclusive);
};

using PlotGroup = std::vector<PlotData>;
/// Per cluster of one result: indices into the other result, ascending.
using OverlapLists = std::vector<std::vector<std::uint64_t>>;

void plotMultipleClusters(std::shared_ptr<InputDataBase const> const& input, PlotGroup const& group);

/// Same charge, monoisotopic m/z within the tolerance, retention times at most 6 apart and
/// intensity sums within a factor of 1.3.
bool areClustersSimilar(IsotopeClusterToPlot const& a, IsotopeClusterToPlot const& b,
                        DeisotopingParameters const& params);
/// The shared member intensity as a fraction of a's and of b's member intensity.
void computeOverlap(IsotopeClusterToPlot const& a, IsotopeClusterToPlot const& b, double& overlapA, double& overlapB);
void getPlotOverlaps(std::vector<IsotopeClusterToPlot> const& first, std::vector<IsotopeClusterToPlot> const& second,
                     OverlapLists& firstOverlaps, OverlapLists& secondOverlaps, double threshold);
std::vector<PlotGroup> getPlotData(std::vector<IsotopeClusterToPlot> const& first,
                                   std::vector<IsotopeClusterToPlot> const& second, OverlapLists const& firstOverlaps,
                                   OverlapLists const& secondOverlaps, std::vector<bool> const& firstMatched,
                                   std::vector<bool> const& secondMatched);
void getPlotData2(bool firstResult, int level, std::vector<IsotopeClusterToPlot> const& own,
                  std::vector<IsotopeClusterToPlot> const& other, OverlapLists const& ownOverlaps,
                  OverlapLists const& otherOverlaps, std::vector<bool>& ownHandled, std::vector<bool>& otherHandled,
                  std::vector<PlotGroup>& groups);
/// The largest intensity sum of the group's exclusive entries; 0 without one.
double getPlotDataIntensity(PlotGroup const& group);

/// Logs at INFO "plot cluster i of n" for every cluster of a copy shuffled reproducibly (a
/// Fisher-Yates shuffle written out over the minimal-standard generator from seed 1, the same
/// with every standard library) and hands it to the plotting entry.
void plotAllIsotopeClusters(std::shared_ptr<InputDataBase const> const& input,
                            std::vector<IsotopeClusterToPlot> const& clusters, qarn::logging::Logger& logger);

/// Compares two results: logs at TRACE the features in each and only in each, groups the
/// overlapping clusters and plots the groups, most intense first.
void plotDelta(std::shared_ptr<InputDataBase const> const& input, std::vector<IsotopeClusterToPlot> const& first,
               std::vector<IsotopeClusterToPlot> const& second, DeisotopingParameters const& firstParams,
               DeisotopingParameters const& secondParams, qarn::logging::Logger& logger);

/// The order in which `plotAllIsotopeClusters` plots n clusters (indices into the list).
std::vector<std::size_t> plotShuffleOrder(std::size_t n);

}  // namespace qarn::algorithm::cluster_deisotoping
