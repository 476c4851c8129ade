#pragma once

#include <lcms-clustering/detail/tims_clustering_3d/assignment_task.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_grid.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>

#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Greater scale2 first; equal scale2 by smaller id.
void sortClustersHighScale2First(std::vector<Cluster3D>& clusters);

/// Smaller m/z first; equal m/z by smaller id.
void sortClustersLowMzFirst(std::vector<Cluster3D>& clusters);

/// True when the id's low 32 bits, read as a signed integer, are `traceId`.
bool isTracedId(unsigned long id, int traceId);

/// Squared distance of two Gaussians' means over the sums of their variances.
double conflictDistance2(Cluster3D const& o, Cluster3D const& c);

/// The windows of a list that only grows between calls (the finished clusters of a run), by
/// bucket, as positions in the list; kept across calls for one conflict scale and extended by the
/// clusters appended since the last call.
struct GrowingListIndex {
  bool used = false;
  double scale = 0;
  std::size_t registered = 0;
  std::unordered_map<unsigned long, std::vector<std::size_t>, IdHash> map;

  void update(std::vector<Cluster3D> const& list, BucketGrid const& grid, double s);
};

/// Scratch space of the faster form of resolveConflicts, reused from call to call. It belongs to
/// one conflict map and one growing first list: it remembers which of the map's lists the last
/// call filled, so that only those are emptied (a map of a whole run holds far more buckets than
/// one call touches), and the registrations of the first list (see GrowingListIndex).
struct ResolveScratch {
  /// One index per conflict scale in use (a run alternates two).
  GrowingListIndex growing[2];
  /// The candidates accepted during a call, by bucket.
  ClusterIndex accepted;
  /// Per sorted candidate: 0 free of the fixed lists, 1 in conflict with one, 2 starved.
  std::vector<unsigned char> verdict;
  /// Keys of the non-empty lists of the conflict map and of `accepted`.
  std::vector<unsigned long> filled;
  std::vector<unsigned long> filledAccepted;

  GrowingListIndex& growingFor(double scale);
};

/// Thins `candidates`: in order of scale2 (descending), a candidate that collected no intensity
/// (sumgy below 1e-9) is dropped as starved, one closer than `scale` (in combined standard
/// deviations) to a cluster of a fixed list or to an accepted candidate is deleted, and the rest
/// are kept in that order. `map` is scratch space, reused from call to call; its lists are only
/// meaningful during the call. The fixed lists are never changed.
void resolveConflicts(std::vector<Cluster3D> const* fixed1, std::vector<Cluster3D> const* fixed2,
                      std::vector<Cluster3D>& candidates, ClusterIndex& map, BucketGrid const& grid,
                      logging::Logger& logger, double scale, int traceId);

/// The same result and trace records as resolveConflicts above, faster, for a first fixed list
/// that only grows from call to call (clusters appended, none changed) and a map used with this
/// form and `scratch` only: the first list's windows are registered once; every candidate is
/// first tested against the fixed lists alone (in parallel when `parallel` is set; they do not
/// change during the call), then, in order, against the candidates accepted before it. Which
/// candidate is deleted does not depend on the order of the tests, and a traced one is looked
/// up in the joined order of the single-map form.
void resolveConflicts(std::vector<Cluster3D> const* growingList, std::vector<Cluster3D> const* fixed2,
                      std::vector<Cluster3D>& candidates, ClusterIndex& map, BucketGrid const& grid,
                      logging::Logger& logger, double scale, int traceId, ResolveScratch& scratch,
                      bool parallel);

}  // namespace qarn::algorithm::timsclustering
