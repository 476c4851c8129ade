#pragma once

#include <cluster-deisotoping/raster/raster.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <vector>

namespace qarn::algorithm::cluster_deisotoping::test {

struct TestPeak {
  float rt;
  float mobility;
  double mz;
  float intensity;
};

/// Adds one cluster of `peaks` (any order) to `store`, in the order the store needs: ascending
/// retention time, equal retention times by descending mobility.
void addCluster(StructuredClusterContainer& store, std::vector<TestPeak> peaks);

/// An axis of `count` cells of width `width` starting at `lower`.
template <class T>
Raster1D<T> evenAxis(T lower, T width, int count) {
  Raster1D<T> axis;
  axis.lowerBound = lower;
  for (int k = 1; k <= count; ++k) axis.upperBounds.push_back(lower + width * static_cast<T>(k));
  return axis;
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
