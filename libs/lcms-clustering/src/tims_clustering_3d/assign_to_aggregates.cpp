/*
 * Finds the aggregate for the points of each bucket, and offers the members and the bounding box
 * of one aggregate. assignPointsToAggregates lists each cluster under the buckets its wide window
 * meets, then runs AssignmentTask over the buckets. The index is complete before the tasks start
 * and holds pointers into clusters, which must not change meanwhile.
 */
#include <lcms-clustering/detail/tims_clustering_3d/assign_to_aggregates.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {

std::vector<Cluster3D const*> getAggregateMembers(std::vector<Cluster3D> const& clusters, unsigned long aggregate) {
  std::vector<Cluster3D const*> members;
  for (Cluster3D const& c : clusters)
    if (c.aggregateIndex == static_cast<std::int64_t>(aggregate)) members.push_back(&c);
  // Largest sumgy first; the order of equal values is not fixed.
  std::sort(members.begin(), members.end(), [](Cluster3D const* a, Cluster3D const* b) { return a->sumgy > b->sumgy; });
  return members;
}

Rect3D aggregateBox(std::vector<Cluster3D const*> const& members) {
  Rect3D box;
  for (std::size_t m = 0; m < members.size(); ++m) {
    Rect3D const w = gaussianWindow(*members[m], 1.0);
    // The first window is taken whole, so the default values of box do not enter the union;
    // without members they are returned.
    if (m == 0) {
      box = w;
      continue;
    }
    box.rt0 = std::min(box.rt0, w.rt0);
    box.rt1 = std::max(box.rt1, w.rt1);
    box.mob0 = std::min(box.mob0, w.mob0);
    box.mob1 = std::max(box.mob1, w.mob1);
    box.mz0 = std::min(box.mz0, w.mz0);
    box.mz1 = std::max(box.mz1, w.mz1);
  }
  return box;
}

void assignPointsToAggregates(std::vector<Cluster3D> const& clusters, BucketContainer& container,
                              FastExp const& fastExp, Clustering3DParam const& p, ProgressReporter const& progress) {
  ClusterIndex index(std::max<std::size_t>(clusters.size(), 1));
  // The window must be as wide as the one AssignmentTask scans, or buckets at its edge would miss
  // the cluster.
  for (Cluster3D const& c : clusters)
    container.grid.fill(container.grid.getBucketLimits(gaussianWindow(c, p.scaleSdWide)), index, &c);

  AssignmentTask const assign(container, index, p, fastExp);
  if (p.parallel && !container.buckets.empty())
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, container.buckets.size(), 1), assign, tbb::auto_partitioner());
  else
    assign(tbb::blocked_range<std::size_t>(0, container.buckets.size()));
  progress.report(0.27);
}

}  // namespace qarn::algorithm::timsclustering
