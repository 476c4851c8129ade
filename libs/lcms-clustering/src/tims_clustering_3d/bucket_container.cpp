/*
 * Sets up the grid and takes over the points as a list of buckets with an index from key to
 * position.
 */
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>

#include <lcms-clustering/detail/tims_clustering_3d/check_tuning.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {

void BucketContainer::makeGrid(double cellRt, double cellMob, double cellMz) {
  // maxRt, maxMob and maxMz must be set before this.
  grid = BucketGrid(maxRt, maxMob, maxMz, cellRt, cellMob, cellMz);
  requireDistinctKeys(grid, "buckSizeRt, buckSizeMob, buckSizeMz");
}

void BucketContainer::adopt(PointMap&& points) {
  std::vector<unsigned long> keys;
  keys.reserve(points.size());
  for (auto const& entry : points) keys.push_back(entry.first);
  // Sorting makes the bucket order independent of the order in which the map yields its keys.
  std::sort(keys.begin(), keys.end());
  buckets.reserve(keys.size());
  bucketIndex.reserve(keys.size());
  for (unsigned long const key : keys) {
    bucketIndex[key] = buckets.size();
    Bucket& b = buckets.emplace_back();
    b.key = key;
    b.points = std::move(points[key]);
    b.points.shrink_to_fit();
  }
}

}  // namespace qarn::algorithm::timsclustering
