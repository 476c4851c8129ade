// The biggest-first order of raster clusters: the same positions as a stable sort of them by apex
// intensity (descending) and sequence number, with many ties and repeated sequence numbers, on
// enough clusters that the keys are gathered and sorted on several threads.
#include <cluster-deisotoping/raster/biggest_first_order.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include "raster_cluster_test_support.hpp"

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::ClusterSpec;
using test::RasterClusterFixture;

/// The order as the sorts had it before: a stable sort of the positions comparing the clusters.
std::vector<std::size_t> referenceOrder(std::vector<RasterCluster const*> const& clusters) {
  std::vector<std::size_t> order(clusters.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    float const x = clusters[a]->getApexIntensity(), y = clusters[b]->getApexIntensity();
    if (x != y) return x > y;
    return clusters[a]->sequenceNumber() < clusters[b]->sequenceNumber();
  });
  return order;
}

TEST(BiggestFirstOrder, IsTheStableOrderByApexThenSequenceNumber) {
  tbb::global_control const threads(tbb::global_control::max_allowed_parallelism, 8);
  RasterClusterFixture f;
  struct Case {
    char const* what;
    int apexLevels;         // distinct apex values, so that many clusters tie
    bool repeatedSequence;  // sequence numbers repeat (ties left to the position)
  };
  Case const cases[] = {
      {"unique sequence numbers", 50, false},
      {"repeated sequence numbers", 7, true},
      {"one apex for all", 1, false},
  };
  for (Case const& c : cases) {
    std::mt19937 random(3);
    std::vector<std::uint64_t> sequence(6000);
    std::iota(sequence.begin(), sequence.end(), std::uint64_t{0});
    std::shuffle(sequence.begin(), sequence.end(), random);
    std::vector<std::unique_ptr<RasterCluster>> owned;
    std::vector<RasterCluster const*> clusters;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      ClusterSpec spec;
      float const apex = 10.0f * static_cast<float>(1 + random() % static_cast<unsigned>(c.apexLevels));
      spec.intensity = {{1.0f, apex}};
      spec.sequenceNumber = c.repeatedSequence ? sequence[i] % 100 : sequence[i];
      owned.push_back(std::make_unique<RasterCluster>(f.cluster(spec)));
      clusters.push_back(owned.back().get());
    }
    EXPECT_EQ(biggestFirstOrder(clusters), referenceOrder(clusters)) << c.what;
  }
}

TEST(BiggestFirstOrder, NoClustersGiveNoPositions) {
  EXPECT_TRUE(biggestFirstOrder({}).empty());
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
