#pragma once

#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/records/cluster_plot_records.hpp>

#include <datastructures/precursor_info.hpp>

#include <memory>
#include <optional>
#include <string>

// The plotting entries of the deisotoping debug traces. This system has no plotting backend: each
// entry keeps its interface, writes a one-time notice to the standard error stream and returns
// without using its arguments.
namespace qarn::algorithm::cluster_deisotoping {

class InputDataBase;

/// On its first call in the process only: writes "define PYTHON_ENABLED must be set to enable
/// python plots" and a line end to the standard error stream and flushes it. Safe from any thread.
void pythonEnabledErr();

/// Whether the notice has been written in this process.
bool plottingNoticeWritten();

void plotPeakClusters(std::shared_ptr<InputDataBase const> const& input, BgBox2D const& box, std::string const& name);
void plotConnectedClusters(std::shared_ptr<InputDataBase const> const& input, ConnectedClustersToPlot const& clusters,
                           std::string const& name, bool flag);
void plotIsotopeCluster(std::shared_ptr<InputDataBase const> const& input, IsotopeClusterToPlot const& cluster,
                        std::string const& name, std::optional<PrecursorInfo> const& precursor, bool flag);

}  // namespace qarn::algorithm::cluster_deisotoping
