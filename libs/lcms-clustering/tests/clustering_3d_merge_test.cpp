// Conflict resolution of cluster lists and the merging of clusters into aggregates.
#include "clustering_3d_test_support.hpp"
#include "log_recorder.hpp"

#include <lcms-clustering/detail/tims_clustering_3d/merge_clusters.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/resolve_conflicts.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::clusterAt;
using clustering_test::containerOf;
using clustering_test::ScopedLog;
using logging::Level;

/// A cluster with variance 2 in every dimension (inverse variance 0.5, exact in float).
Cluster3D wideCluster(unsigned long id, float rt, double mz, float scale2) {
  Cluster3D c = clusterAt(id, rt, 1.0f, mz, 1.4142135f, 1.4142135f, 1.4142135f);
  // The square of the float 1.4142135f is only close to 2, so the inverse variances are set
  // directly; the tests at the exact threshold depend on this.
  c.invVarRt = c.invVarMob = c.invVarMz = 0.5f;
  c.scale2 = scale2;
  return c;
}

std::vector<unsigned long> ids(std::vector<Cluster3D> const& list) {
  std::vector<unsigned long> out;
  // List order is kept, so comparisons with this result check the sorting as well as the
  // survivors.
  for (Cluster3D const& c : list) out.push_back(c.id);
  return out;
}

struct ResolveFixture : ::testing::Test {
  BucketGrid grid{100, 2, 1000, 20, 0.2, 0.1};
  // The index stores pointers into the vectors handed to each call and outlives some of them.
  // Entries of an earlier call must therefore be dropped, never followed, when the next one
  // begins.
  ClusterIndex map;
  logging::Logger logger = logging::Logger::getLogger("qarn.test.clustering3d");
};

TEST_F(ResolveFixture, ConflictsAreStrictlyCloserThanTheScale) {
  // Two clusters with summed variances 4: D = drt² / 4, the threshold s² = 1.
  struct Case {
    float drt;
    std::vector<unsigned long> survivors;
  };
  // At 2.0 apart D is 4 / 4 = 1, which equals the threshold and is no conflict; 1.99 gives about
  // 0.990 and deletes the weaker cluster, 2.01 gives about 1.010 and keeps both.
  for (Case const& c : {Case{2.0f, {1, 2}}, Case{1.99f, {1}}, Case{2.01f, {1, 2}}, Case{0.0f, {1}}}) {
    SCOPED_TRACE(c.drt);
    // The weaker cluster is listed first on purpose of the check: survivors come back by falling
    // scale2, so id 1 with 9 precedes id 2 with 5.
    std::vector<Cluster3D> candidates{wideCluster(2, 10 + c.drt, 500.0, 5), wideCluster(1, 10, 500.0, 9)};
    resolveConflicts(nullptr, nullptr, candidates, map, grid, logger, 1.0, -1);
    EXPECT_EQ(ids(candidates), c.survivors);
  }
}

TEST_F(ResolveFixture, OrderStarvationAndFixedLists) {
  // Equal scale2: the smaller id is examined first and wins.
  std::vector<Cluster3D> tie{wideCluster(8, 10, 500.0, 5), wideCluster(3, 10.5f, 500.0, 5)};
  resolveConflicts(nullptr, nullptr, tie, map, grid, logger, 1.0, -1);
  EXPECT_EQ(ids(tie), std::vector<unsigned long>{3});

  // A starved candidate is dropped although nothing conflicts, and blocks nobody; 2e-9 is not
  // starved, while 1e-9 as a float lies just below 1e-9.
  Cluster3D starved = wideCluster(1, 10, 500.0, 9);
  // Its scale2 of 9 would put this cluster first, and at 0.5 from id 2 (D = 0.25 / 4 = 0.0625) it
  // would delete it. Starved clusters must hence be left out before they can count as winners.
  starved.sumgy = 1e-9f;
  Cluster3D barely = wideCluster(4, 60, 500.0, 1);
  barely.sumgy = 2e-9f;
  std::vector<Cluster3D> candidates{starved, wideCluster(2, 10.5f, 500.0, 5), barely};
  resolveConflicts(nullptr, nullptr, candidates, map, grid, logger, 1.0, -1);
  EXPECT_EQ(ids(candidates), (std::vector<unsigned long>{2, 4}));

  // Candidates near a cluster of either fixed list are deleted; the fixed lists stay as they were.
  std::vector<Cluster3D> const finished{wideCluster(20, 30, 500.0, 100)};
  // A scale2 of 0.1 against 1000 shows that strength plays no part against a fixed list: its
  // clusters win whatever their value.
  std::vector<Cluster3D> const active{wideCluster(21, 50, 500.0, 0.1f)};
  // The first two seeds lie 0.5 from a fixed cluster, D = 0.0625, and go; the third is 20 away
  // from the nearest, D = 100, and stays.
  std::vector<Cluster3D> seeds{wideCluster(30, 30.5f, 500.0, 1000), wideCluster(31, 50.5f, 500.0, 1000),
                               wideCluster(32, 70, 500.0, 1000)};
  resolveConflicts(&finished, &active, seeds, map, grid, logger, 1.0, -1);
  EXPECT_EQ(ids(seeds), std::vector<unsigned long>{32});
  EXPECT_EQ(ids(finished), std::vector<unsigned long>{20});
  EXPECT_EQ(finished[0].scale2, 100);
  EXPECT_EQ(ids(active), std::vector<unsigned long>{21});

  // An empty candidate list stays empty, yet the old lists are emptied and the fixed list entered.
  std::vector<Cluster3D> none;
  resolveConflicts(&finished, nullptr, none, map, grid, logger, 1.0, -1);
  EXPECT_TRUE(none.empty());
  std::size_t entries = 0;
  for (auto const& [key, list] : map)
    for (Cluster3D const* c : list) {
      // Compares addresses, not ids: the index must refer to the caller's own element, so that
      // vector may not reallocate while the index is in use.
      EXPECT_EQ(c, &finished[0]);
      ++entries;
    }
  // One cluster may be listed under several cells, so just a lower bound is checked.
  EXPECT_GE(entries, 1u);
}

TEST_F(ResolveFixture, TracedDeletionsAndStarvationsAreLoggedAtDebug) {
  ScopedLog log(logger, Level::DEBUG);
  Cluster3D starved = wideCluster(7, 80, 500.0, 1);
  starved.sumgy = 0;
  std::vector<Cluster3D> candidates{wideCluster(5, 10, 500.0, 9), wideCluster(6, 10.5f, 500.0, 5), starved};
  // Tracing id 6 reports its deletion and the winner. Cluster 7 starves in the same call but is
  // not traced, hence a single message.
  resolveConflicts(nullptr, nullptr, candidates, map, grid, logger, 1.0, 6);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_THAT(log.messages()[0], ::testing::StartsWith("DEBUG \nTRACED CLUSTER DELETED:\nid: 6, mean: (10.5, 1.00, 500.00)"));
  EXPECT_THAT(log.messages()[0], ::testing::HasSubstr("\nCONFLICT WITH:\nid: 5, "));
  // The list is rebuilt because the previous call removed the starved cluster from it.
  candidates = {starved};
  resolveConflicts(nullptr, nullptr, candidates, map, grid, logger, 1.0, 7);
  EXPECT_THAT(log.messages().back(), ::testing::StartsWith("DEBUG \nTRACED CLUSTER STARVED:\nid: 7"));
}

TEST_F(ResolveFixture, TheTwoPassFormKeepsTheSameClustersAndNamesTheSameConflicts) {
  // The seed is fixed, but C++ leaves open the order in which the random arguments of one call are
  // evaluated, and the distribution's algorithm is up to the library. The lists can thus differ
  // between toolchains, and the checks must hold for each of them.
  std::mt19937 random(3);
  auto const uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto const randomList = [&](std::size_t n, unsigned long firstId) {
    std::vector<Cluster3D> list;
    for (std::size_t i = 0; i < n; ++i) {
      // About one cluster in twenty gets a sumgy of 0, so starvation occurs along with conflicts.
      Cluster3D c = clusterAt(firstId + i, static_cast<float>(uniform(0, 100)), static_cast<float>(uniform(0.7, 1.4)),
                              uniform(400, 402), static_cast<float>(uniform(1, 4)),
                              static_cast<float>(uniform(0.005, 0.02)), static_cast<float>(uniform(0.005, 0.02)),
                              static_cast<float>(uniform(0, 1) < 0.05 ? 0 : uniform(1, 1000)));
      // Whole numbers from 0 to 49 over 3000 seeds leave about 60 clusters per value, so the tie
      // rule by id decides many conflicts.
      c.scale2 = static_cast<float>(std::floor(uniform(0, 50)));  // many equal keys
      list.push_back(c);
    }
    return list;
  };
  // The first fixed list grows between the calls, and the calls alternate two scales, as in a run.
  std::vector<Cluster3D> finished = randomList(300, 0);
  std::vector<Cluster3D> const active = randomList(200, 1000);
  std::vector<Cluster3D> const seeds = randomList(3000, 5000);
  // Scratch and index are kept across all rounds, so anything left from one call that leaked into
  // the next would show up as a difference from the plain form.
  ResolveScratch scratch;
  ClusterIndex fastMap;  // the map of the two-pass form goes with its scratch
  unsigned long nextId = 2000;
  for (int traced : {-1, 5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009}) {
    for (bool parallel : {false, true}) {
      for (double scale : {2.0, 1.0}) {
        SCOPED_TRACE(traced);
        std::vector<Cluster3D> const more = randomList(20, nextId);
        nextId += 20;
        // Growing the vector can move its elements, which leaves the pointers from the previous
        // round dangling in both indexes.
        finished.insert(finished.end(), more.begin(), more.end());
        // Scale 2 runs against both fixed lists, scale 1 against the growing one alone.
        std::vector<Cluster3D> const* second = scale == 2.0 ? &active : nullptr;
        std::vector<Cluster3D> one = seeds, two = seeds;
        ScopedLog log(logger, Level::DEBUG);
        resolveConflicts(&finished, second, one, map, grid, logger, scale, traced);
        // The messages are copied before the log is cleared, so that the second form's records can
        // be compared by themselves, in text and in order.
        auto const expected = log.messages();
        log.clear();
        resolveConflicts(&finished, second, two, fastMap, grid, logger, scale, traced, scratch, parallel);
        EXPECT_EQ(log.messages(), expected);
        ASSERT_EQ(ids(one), ids(two));
        // The counts do not depend on tracing, so the untraced rounds suffice. Starvation accounts
        // for only about 150 of the 3000 seeds; more than 200 deletions therefore need real
        // conflicts as well.
        if (traced < 0) {
          EXPECT_GT(one.size(), 500u);  // both survivors and deletions in numbers
          EXPECT_GT(seeds.size() - one.size(), 200u);
        }
      }
    }
  }
}

TEST(ClusterSorting, TiesGoToTheSmallerId) {
  // Both orders give 9, 2, 5: id 9 has the highest scale2 and also the lowest m/z, and ids 2 and 5
  // are equal in both keys, so the id decides.
  std::vector<Cluster3D> list{wideCluster(5, 1, 500.0, 2), wideCluster(2, 1, 500.0, 2), wideCluster(9, 1, 400.0, 3)};
  sortClustersHighScale2First(list);
  EXPECT_EQ(ids(list), (std::vector<unsigned long>{9, 2, 5}));
  sortClustersLowMzFirst(list);
  EXPECT_EQ(ids(list), (std::vector<unsigned long>{9, 2, 5}));
}

struct MergeFixture : ::testing::Test {
  Clustering3DParam p;
  FastExp fastExp{3.0};
  logging::Logger logger = logging::Logger::getLogger("qarn.test.clustering3d");
  // The first point supplies the signal at rt 10 and m/z 500. The second, far-off one stretches
  // the grid to rt 200, mobility 1.4 and m/z 900, so the clusters of these tests lie inside it.
  BucketContainer container = containerOf({{10, 1.0f, 500.0, 100}, {200, 1.4f, 900.0, 1}});

  unsigned long merge(std::vector<Cluster3D>& clusters) {
    // Returns the number of aggregates. The list is sorted by m/z in place, so afterwards a
    // position need not match the order in which a test built it.
    return mergeClusters(clusters, container, fastExp, p, ProgressReporter{}, logger);
  }
};

TEST_F(MergeFixture, EmptyAndSingleLists) {
  std::vector<Cluster3D> none;
  EXPECT_EQ(merge(none), 0u);
  std::vector<Cluster3D> one{clusterAt(4, 10, 1.0f, 500.0, 2, 0.01f, 0.007f)};
  EXPECT_EQ(merge(one), 1u);
  EXPECT_EQ(one[0].aggregateIndex, 0);
}

TEST_F(MergeFixture, AggregatesAreNumberedByAscendingFinalSumgy) {
  // The clusters are 100 m/z apart with a deviation of 0.007, so none can merge and each forms its
  // own aggregate; sumgy 30, 10 and 20 rank as 2, 0 and 1.
  std::vector<Cluster3D> clusters{clusterAt(0, 10, 1.0f, 500.0, 2, 0.01f, 0.007f, 30),
                                  clusterAt(1, 10, 1.0f, 600.0, 2, 0.01f, 0.007f, 10),
                                  clusterAt(2, 10, 1.0f, 700.0, 2, 0.01f, 0.007f, 20)};
  EXPECT_EQ(merge(clusters), 3u);
  std::vector<std::int64_t> numbers;
  for (Cluster3D const& c : clusters) numbers.push_back(c.aggregateIndex);
  EXPECT_THAT(numbers, ::testing::ElementsAre(2, 0, 1));  // sorted by m/z: sumgy 30, 10, 20
}

TEST_F(MergeFixture, ValidityDecidesWhoMayAbsorbWhom) {
  ScopedLog log(logger, Level::DEBUG);
  struct Case {
    char const* name;
    double minSumg, minQuality;
    float sumgyA, sumgyB;
    unsigned long aggregates;
    char const* record;  // the traced merge, "" for none
  };
  // Cluster 0 sits on a peak (sumg 1); cluster 1, five m/z deviations away, has none in its
  // quality window (sumg 0) but is within merge reach.
  for (Case const& c : {Case{"both valid", 0, 0, 20, 20, 2, ""},
                        Case{"both invalid", 5, 0, 10, 20, 1, "DEBUG merge: [0, ] + [1, ]"},
                        Case{"valid into invalid of equal sumgy", 0.5, 0, 20, 20, 1, "DEBUG merge: [0, ]* + [1, ]"},
                        Case{"valid never into a stronger invalid", 0.5, 0, 20, 30, 1, "DEBUG merge: [1, ] + [0, ]*"}}) {
    SCOPED_TRACE(c.name);
    // One recorder serves all cases, so records of the previous case have to go first.
    log.clear();
    p.minSumg = c.minSumg;
    p.minQuality = c.minQuality;
    // Cluster 0 takes part in every merge expected here, so tracing its id records them all.
    p.traceId = 0;
    std::vector<Cluster3D> clusters{clusterAt(0, 10, 1.0f, 500.0, 2, 0.01f, 0.007f, c.sumgyA),
                                    clusterAt(1, 10, 1.0f, 500.035, 2, 0.01f, 0.007f, c.sumgyB)};
    EXPECT_EQ(merge(clusters), c.aggregates);
    auto const merges = log.messagesWith("merge: ");
    if (*c.record) {
      EXPECT_THAT(merges, ::testing::ElementsAre(c.record));
      EXPECT_EQ(clusters[0].aggregateIndex, clusters[1].aggregateIndex);
    } else {
      EXPECT_TRUE(merges.empty());
    }
  }
}

TEST_F(MergeFixture, EqualScoresGoToTheFirstCandidateVisited) {
  ScopedLog log(logger, Level::DEBUG);
  p.minQuality = 1e30;  // all invalid
  p.traceId = 0;
  // Ids 2 and 1 lie 2 to either side in rt, one deviation each, with the same sumgy of 50, so they
  // score alike for cluster 0. All share m/z 500, and the sort falls back on the id.
  std::vector<Cluster3D> clusters{clusterAt(0, 10, 1.0f, 500.0, 2, 0.01f, 0.007f, 5),
                                  clusterAt(2, 12, 1.0f, 500.0, 2, 0.01f, 0.007f, 50),
                                  clusterAt(1, 8, 1.0f, 500.0, 2, 0.01f, 0.007f, 50)};
  EXPECT_EQ(merge(clusters), 1u);
  auto const merges = log.messagesWith("merge: ");
  ASSERT_EQ(merges.size(), 2u);
  EXPECT_EQ(merges[0], "DEBUG merge: [0, ] + [1, ]");  // id 1 comes first in the m/z order
  // Id 1 now heads the list with the absorbed 0 behind it. This merge is recorded because the
  // traced id 0 is already a member of the receiving aggregate.
  EXPECT_EQ(merges[1], "DEBUG merge: [2, ] + [1, 0, ]");

  log.clear();
  p.traceId = -1;
  std::vector<Cluster3D> again{clusterAt(0, 10, 1.0f, 500.0, 2, 0.01f, 0.007f, 5)};
  merge(again);
  EXPECT_TRUE(log.messages().empty());
}

TEST_F(MergeFixture, RepeatedIdsLeaveAClusterWithoutAggregate) {
  // The two lie too far apart to merge, so the shared id is what goes wrong. Ids must be unique
  // within the list: otherwise a cluster ends up without a number, and the call throws instead of
  // returning it unset.
  std::vector<Cluster3D> clusters{clusterAt(3, 10, 1.0f, 500.0, 2, 0.01f, 0.007f),
                                  clusterAt(3, 100, 1.0f, 800.0, 2, 0.01f, 0.007f)};
  try {
    merge(clusters);
    ADD_FAILURE() << "numbered";
  } catch (std::logic_error const& e) {
    EXPECT_STREQ(e.what(), "aggregate index not set");
  }
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
