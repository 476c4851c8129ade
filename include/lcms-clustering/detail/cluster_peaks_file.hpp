#pragma once

#include <lcms-clustering/tims_clustering_result.hpp>

#include <qarn/logging/logger.hpp>

#include <string>

namespace qarn::algorithm::timsclustering::tc_detail {

/// Writes every raw peak of every output row into a fresh debug database (see
/// StreamPeaksSQlite), committed every 100000 rows, logs "Storing <n> clusters in <path>" at
/// INFO and returns the path. A failed write removes the file and folder it made.
std::string writeClusterPeaksFile(TimsClusteringResultType const& out, std::string const& folder,
                                  logging::Logger& logger);

}  // namespace qarn::algorithm::timsclustering::tc_detail
