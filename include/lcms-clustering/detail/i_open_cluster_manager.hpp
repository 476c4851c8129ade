#pragma once

#include <lcms-clustering/detail/clustering_parameters.hpp>

#include <cstddef>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// A table of growing clusters: peaks join or open clusters, old clusters are closed and the
/// large and long enough ones handed over.
template <class TCluster>
class IOpenClusterManager {
public:
  virtual ~IOpenClusterManager() = default;
  /// Drops every open cluster and zeroes the closed count; the parameters stay.
  virtual void clear() = 0;
  virtual void setParameter(ClusteringParameters const& parameters) = 0;
  /// Adds a complete cluster.
  virtual void insert(TCluster&& cluster) = 0;
  /// Adds one peak to the cluster it selects, or opens a new one.
  virtual void insert(typename TCluster::TimsPeak const& peak) = 0;
  /// Closes the clusters that fell behind frame ordinal rtIndex; hands over the qualifying ones.
  virtual void finish(std::vector<TCluster>& out, double rtIndex) = 0;
  /// Number of open clusters.
  virtual std::size_t size() const = 0;
  /// Number of clusters handed over since the last clear.
  virtual std::size_t totalNbrClosed() const = 0;
  /// Logs the occupancy of the m/z bin index.
  virtual void getStatistics() = 0;

protected:
  IOpenClusterManager() = default;
  IOpenClusterManager(IOpenClusterManager const&) = default;
  IOpenClusterManager& operator=(IOpenClusterManager const&) = default;
};

}  // namespace qarn::algorithm::timsclustering
