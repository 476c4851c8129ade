/*
 * Answers plot requests with a notice on stderr instead of a plot. The entry points ignore their
 * arguments and go through pythonEnabledErr, whose once flag keeps repeated or concurrent calls
 * from writing the notice again.
 */
#include <cluster-deisotoping/plotting/plot_entries.hpp>

#include <atomic>
#include <iostream>
#include <mutex>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

std::once_flag g_noticeOnce;
std::atomic<bool> g_noticeWritten{false};

}  // namespace

void pythonEnabledErr() {
  std::call_once(g_noticeOnce, [] {
    std::cerr << "define PYTHON_ENABLED must be set to enable python plots" << std::endl;
    // Set after the write, so plottingNoticeWritten returns true only once the notice has gone
    // out.
    g_noticeWritten.store(true);
  });
}

bool plottingNoticeWritten() { return g_noticeWritten.load(); }

void plotPeakClusters(std::shared_ptr<InputDataBase const> const&, BgBox2D const&, std::string const&) {
  pythonEnabledErr();
}

void plotConnectedClusters(std::shared_ptr<InputDataBase const> const&, ConnectedClustersToPlot const&,
                           std::string const&, bool) {
  pythonEnabledErr();
}

void plotIsotopeCluster(std::shared_ptr<InputDataBase const> const&, IsotopeClusterToPlot const&, std::string const&,
                        std::optional<PrecursorInfo> const&, bool) {
  pythonEnabledErr();
}

}  // namespace qarn::algorithm::cluster_deisotoping
