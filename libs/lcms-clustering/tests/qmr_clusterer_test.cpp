// The frame-by-frame clusterer: frame ordinals and the gap rule, the insertion order of a
// scan's peaks, progress, the count check at the end, unusable peaks, and its log lines (built
// only when TRACE is on).
#include "log_recorder.hpp"
#include "recording_callback.hpp"

#include <clustering-testdata/frame_table_builder.hpp>
#include <lcms-clustering/detail/qmr_style_tims_clustering.hpp>


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::ScopedLog;
using logging::Level;
using qarn::testdata::FrameTable;
using qarn::testdata::FrameTableBuilder;
using Peak = TimsCluster::TimsPeak;

using clustering_test::RecordingCallback;

// A lone peak counts as a cluster here, so no test loses one to the size filter. The other
// parameters keep their defaults, among them an rtDistanceInFrames of 2, which several tests below
// count on.
ClusteringParameters keepEverything() {
  ClusteringParameters p;
  p.minClusterSize = 1;
  return p;
}

// Takes one clusterer through a complete cycle and returns what it closed. clear comes first so
// that a clusterer used before starts again at ordinal 0. finish has to precede the pop, since
// clusters still open after the last frame are closed only there.
template <class Clusterer = QmrStyleImsClustering>
auto run(FrameTable const& table, ClusteringParameters const& params, Clusterer& clusterer) {
  clusterer.clear();
  clusterer.setParameter(params);
  clusterer.insert(table, nullptr);
  clusterer.finish();
  return clusterer.popClosedClusters();
}

// The reference points into the caller's vector, so the result of run must be held in a named
// variable while the peaks are read. EXPECT_EQ does not stop the test; the static empty vector
// gives a valid reference to return when there is no cluster at all.
std::vector<Peak> const& onlyCluster(std::vector<TimsCluster> const& clusters) {
  EXPECT_EQ(clusters.size(), 1u);
  static std::vector<Peak> const none;
  return clusters.empty() ? none : clusters[0].peaks;
}

TEST(QmrStyleClustering, EmptyTableClosesNothingAndReportsNoProgress) {
  QmrStyleImsClustering clusterer;
  RecordingCallback callback;
  clusterer.clear();
  clusterer.insert(FrameTable(), &callback);
  clusterer.finish();
  EXPECT_TRUE(clusterer.popClosedClusters().empty());
  EXPECT_TRUE(callback.fractions.empty());
  EXPECT_EQ(clusterer.getTotalNbrClusters(), 0u);
}

// Progress is the row divided by the row count, reported at rows 0, 1000 and 2000 of 2500: 0.0,
// 0.4 and 0.8. No closing 1.0 is sent.
TEST(QmrStyleClustering, ProgressEveryThousandRows) {
  FrameTableBuilder builder;
  for (int i = 0; i < 2500; ++i) builder.frame();
  FrameTable const table = builder.build();
  QmrStyleImsClustering clusterer;
  RecordingCallback callback;
  clusterer.clear();
  clusterer.insert(table, &callback);
  EXPECT_EQ(callback.fractions, (std::vector<double>{0.0, 0.4, 0.8}));
  // finish has not run, so the counter holds the inserted frames alone, without the extra step
  // that finish adds.
  EXPECT_EQ(clusterer.frameCounter(), 2500u);  // frames without scans count too
}

TEST(QmrStyleClustering, AClusterClosesWhenTheFrameGapExceedsTheDistance) {
  struct Case {
    char const* what;
    double distance;
    std::vector<int> frames;  // frames holding the peak; the others are empty
    std::vector<std::size_t> clusterSizes;
  };
  // The sizes are compared in the order in which the clusters close. With frames 0, 1 and 4 and
  // distance 2, the gap 4 - 1 = 3 closes the pair first and finish closes the single peak, giving
  // {2, 1}. In the NaN case a plain "gap > distance" would be false and keep the cluster open, so
  // the expected {1, 1} rules that form out.
  Case const cases[] = {
      {"gap 3 > 2 closes before frame 4", 2.0, {0, 1, 4}, {2, 1}},
      {"gap 2 keeps the cluster open", 2.0, {0, 1, 3}, {3}},
      {"a fractional distance: gap 3 > 2.5", 2.5, {0, 3}, {1, 1}},
      {"distance 0: every frame its own cluster", 0.0, {0, 1, 2}, {1, 1, 1}},
      {"a distance no ordinal passes still closes everything at the end",
       std::numeric_limits<double>::infinity(), {0, 50}, {2}},
      {"not a number: every cluster closes at the next frame", std::numeric_limits<double>::quiet_NaN(), {0, 1}, {1, 1}},
  };
  for (auto const& c : cases) {
    FrameTableBuilder builder;
    int const last = c.frames.back();
    // k points at the next frame that holds a peak, so the list must be ascending and not empty.
    // It passes the end only in the iteration f == last, after which it is not read again.
    for (int f = 0, k = 0; f <= last; ++f) {
      builder.frame();
      if (c.frames[k] == f) {
        builder.scan(1.0f).peak(500.0, 10.0f);
        ++k;
      }
    }
    ClusteringParameters params = keepEverything();
    params.rtDistanceInFrames = c.distance;
    QmrStyleImsClustering clusterer;
    auto const clusters = run(builder.build(), params, clusterer);
    std::vector<std::size_t> sizes;
    for (auto const& cl : clusters) sizes.push_back(cl.peaks.size());
    EXPECT_EQ(sizes, c.clusterSizes) << c.what;
    // Holds for the infinite distance too: finish leaves nothing open whatever the distance is.
    EXPECT_EQ(clusterer.openClusterManager().size(), 0u) << c.what;
  }
}

// The order of insertion alone decides the result. The third peak lies 0.042 from the centroid
// when the strongest peak goes first, but only 0.029 when the highest m/z goes first, and the
// default m/z tolerance falls between the two.
TEST(QmrStyleClustering, PeaksOfAScanGoInByDescendingIntensityOrMz) {
  // By intensity: 500.0 (100) opens, 500.025 (50) joins it, 500.05 (10) is then 0.042 from the
  // centroid and opens its own. By m/z: 500.05 opens, 500.025 joins (centroid 500.029), and
  // 500.0 joins too.
  FrameTable const table =
      FrameTableBuilder().frame().scan(1.0f).peak(500.0, 100.0f).peak(500.025, 50.0f).peak(500.05, 10.0f).build();
  ClusteringParameters params = keepEverything();
  QmrStyleImsClustering clusterer;
  auto const byIntensity = run(table, params, clusterer);
  ASSERT_EQ(byIntensity.size(), 2u);
  std::vector<double> firstMz;
  for (auto const& c : byIntensity) firstMz.push_back(c.peaks[0].mz);
  // Both clusters stay open until finish, and the test does not fix the order in which it closes
  // them.
  EXPECT_THAT(firstMz, testing::UnorderedElementsAre(500.0, 500.05));

  params.sortByIntensity = false;
  auto const byMz = run(table, params, clusterer);
  auto const& peaks = onlyCluster(byMz);
  ASSERT_EQ(peaks.size(), 3u);
  // Peaks stay in a cluster in the order they were inserted, so their positions show the
  // descending m/z order directly.
  EXPECT_EQ(peaks[0].mz, 500.05);
  EXPECT_EQ(peaks[1].mz, 500.025);
  EXPECT_EQ(peaks[2].mz, 500.0);
  EXPECT_EQ(peaks[0].indexRt, 0u);
  EXPECT_EQ(peaks[0].mobility, 1.0);
}

// After the first run the counter stands at 6 frames + 3 = 9. If clear did not reset it, the
// second run would number its frames from 9 instead of 0.
TEST(QmrStyleClustering, OrdinalsRestartAfterClear) {
  FrameTableBuilder longer;
  for (int f = 0; f < 6; ++f) longer.frame(100 + f, 10.0f + f).scan(0.9f).peak(700.0, 5.0f);
  FrameTableBuilder shorter;
  for (int f = 0; f < 2; ++f) shorter.frame(500 + f, 90.0f + f).scan(0.9f).peak(700.0, 5.0f);

  QmrStyleImsClustering clusterer;
  auto const first = run(longer.build(), keepEverything(), clusterer);
  EXPECT_EQ(onlyCluster(first).back().indexRt, 5u);
  auto const second = run(shorter.build(), keepEverything(), clusterer);
  auto const& peaks = onlyCluster(second);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0].indexRt, 0u);  // ordinals, not the table's IndexRT
  EXPECT_EQ(peaks[1].indexRt, 1u);
  EXPECT_EQ(clusterer.frameCounter(), 2u + 3u);  // finish moves on by 1 + rtDistanceInFrames
  // The total is reset as well: it counts the second run's cluster and not the one popped before.
  EXPECT_EQ(clusterer.getTotalNbrClusters(), 1u);
}

TEST(QmrStyleClustering, SeveralInsertsContinueTheOrdinals) {
  // The empty second frame still takes an ordinal: the first insert uses 0 and 1, so the peak of
  // the second insert gets 2. The gap of 2 does not exceed the default distance, and both peaks
  // share a cluster.
  FrameTable const part = FrameTableBuilder().frame().scan(1.0f).peak(300.0, 3.0f).frame().build();
  QmrStyleImsClustering clusterer;
  clusterer.clear();
  clusterer.setParameter(keepEverything());
  RecordingCallback callback;
  clusterer.insert(part, &callback);
  clusterer.insert(part, &callback);
  // finish runs once, after both inserts; between them it would close the cluster and move the
  // ordinals on.
  clusterer.finish();
  auto const clusters = clusterer.popClosedClusters();
  auto const& peaks = onlyCluster(clusters);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[1].indexRt, 2u);
  EXPECT_EQ(callback.fractions, (std::vector<double>{0.0, 0.0}));  // row 0 of each call
}

TEST(QmrStyleClustering, OrdinalsBeyondThirtyTwoBitsAreRefusedBeforeAnyPeakIsInserted) {
  // A peak holds its frame ordinal in 32 bits. The frame step of finish (1 + rtDistanceInFrames)
  // can carry the ordinal past them; a further insert must fail rather than wrap the ordinals.
  FrameTable const part = FrameTableBuilder().frame().scan(1.0f).peak(300.0, 3.0f).build();
  struct Case {
    char const* what;
    double rtDistanceInFrames;
    bool refused;
  };
  // The first insert leaves the counter at 1, and finish adds 1 + distance. 4294967293 therefore
  // leads to 4294967295, the largest 32-bit value, and one more leads to 2^32. A double holds
  // these whole numbers exactly, so the boundary is not blurred by rounding.
  for (Case const c : {Case{"last ordinal 2^32 - 1", 4294967293.0, false}, Case{"ordinal 2^32", 4294967294.0, true},
                       Case{"far beyond", 1e15, true}}) {
    QmrStyleImsClustering clusterer;
    clusterer.clear();
    ClusteringParameters p = keepEverything();
    p.rtDistanceInFrames = c.rtDistanceInFrames;
    clusterer.setParameter(p);
    clusterer.insert(part, nullptr);
    clusterer.finish();  // ordinal 1 + 1 + rtDistanceInFrames
    // Popping here empties the closed list, so the cluster count after the second insert covers
    // that insert alone.
    std::size_t const closed = clusterer.popClosedClusters().size();
    EXPECT_EQ(closed, 1u) << c.what;
    // Recording starts only now, so the single message expected below belongs to the refused
    // insert.
    ScopedLog log(clusterer.logger(), Level::ERROR);
    if (c.refused) {
      EXPECT_THROW(clusterer.insert(part, nullptr), std::runtime_error) << c.what;
      // Still the one peak of the first insert: the refusal comes before the new peak is even
      // counted.
      EXPECT_EQ(clusterer.totalNumPeaks(), 1u) << c.what;
      EXPECT_EQ(log.messages().size(), 1u) << c.what;
    } else {
      clusterer.insert(part, nullptr);
      clusterer.finish();
      auto const clusters = clusterer.popClosedClusters();
      ASSERT_EQ(clusters.size(), 1u) << c.what;
      // The last permitted ordinal is stored unchanged in the peak, neither wrapped nor cut.
      EXPECT_EQ(clusters[0].peaks[0].indexRt, 4294967295u) << c.what;
    }
  }
}

/// A table that miscounts the clusters it handed over.
class MiscountingTable : public IOpenClusterManager<TimsCluster> {
public:
  void clear() override {}
  void setParameter(ClusteringParameters const&) override {}
  void insert(TimsCluster&&) override {}
  void insert(TimsCluster::TimsPeak const&) override { ++peaks; }
  // Hands over no cluster, while totalNbrClosed claims 5; this disagreement is what the
  // clusterer's finish must notice.
  void finish(std::vector<TimsCluster>&, double) override {}
  std::size_t size() const override { return 0; }
  std::size_t totalNbrClosed() const override { return 5; }
  void getStatistics() override {}
  std::size_t peaks = 0;
};

TEST(QmrStyleClustering, FinishChecksTheClosedCount) {
  QmrStyleImsClustering clusterer;
  auto table = std::make_unique<MiscountingTable>();
  // The raw pointer is taken before the move, because the unique_ptr is null afterwards. It stays
  // usable as long as the clusterer keeps the table.
  MiscountingTable* fake = table.get();
  clusterer.setOpenClusterManager(std::move(table));
  clusterer.clear();
  clusterer.insert(FrameTableBuilder().frame().scan(1.0f).peak(300.0, 3.0f).peak(301.0, 4.0f).build(), nullptr);
  EXPECT_EQ(fake->peaks, 2u);  // through the interface when the table is not the built-in one
  ScopedLog log(clusterer.logger(), Level::ERROR);
  try {
    clusterer.finish();
    FAIL() << "the count check passed";
  } catch (std::runtime_error const& e) {
    // The exception names the compared expressions only; the numbers, 5 against 0, appear in the
    // log line checked below.
    EXPECT_STREQ(e.what(), "finish(): openClusters->totalNbrClosed() != closedClusters.size()");
  }
  EXPECT_THAT(log.messages(),
              testing::ElementsAre("ERROR finish(): openClusters->totalNbrClosed() != getTotalNbrClusters(): 5!=0"));
}

TEST(QmrStyleClustering, CountsAgreeAfterFinishAndPop) {
  FrameTableBuilder builder;
  // The first peak cycles through 400, 410 and 420, so each m/z returns after 3 frames, a gap
  // above the default 2, and opens a new cluster. The peak at 900 is in every frame and stays open
  // until finish. Clusters thus close both during insert and at the end.
  for (int f = 0; f < 8; ++f) builder.frame().scan(1.0f).peak(400.0 + 10 * (f % 3), 5.0f).peak(900.0, 1.0f);
  FrameTable const table = builder.build();
  QmrStyleImsClustering clusterer;
  auto const clusters = run(table, keepEverything(), clusterer);
  EXPECT_EQ(clusterer.openClusterManager().size(), 0u);
  EXPECT_EQ(clusterer.poppedCount(), clusters.size());
  // Popping removes the clusters from the closed list but does not lower the totals.
  EXPECT_EQ(clusterer.openClusterManager().totalNbrClosed(), clusterer.getTotalNbrClusters());
  EXPECT_TRUE(clusterer.closedClusters().empty());
  // 8 frames with 2 peaks each.
  EXPECT_EQ(clusterer.totalNumPeaks(), 16u);
}

TEST(QmrStyleClustering, UnusablePeaksAreSkippedCountedAndLogged) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  // Each bad peak breaks one condition: zero, negative, NaN and infinite intensity, NaN m/z, and a
  // NaN mobility that comes from its scan. The good peaks at 500.0 and 500.001 stand in different
  // frames and must still meet in one cluster.
  FrameTable const table = FrameTableBuilder()
                               .frame()
                               .scan(1.0f)
                               .peak(500.0, 10.0f)
                               .peak(500.01, 0.0f)
                               .peak(500.02, -3.0f)
                               .peak(500.03, nan)
                               .peak(500.04, inf)
                               .peak(std::numeric_limits<double>::quiet_NaN(), 5.0f)
                               .scan(nan)
                               .peak(500.0, 10.0f)
                               .frame()
                               .scan(1.0f)
                               .peak(500.001, 20.0f)
                               .build();
  QmrStyleImsClustering clusterer;
  ScopedLog log(clusterer.logger(), Level::DEBUG);
  auto const clusters = run(table, keepEverything(), clusterer);
  EXPECT_EQ(onlyCluster(clusters).size(), 2u);
  EXPECT_EQ(clusterer.skippedPeaks(), 6u);
  // Skipped peaks are part of the total: 6 skipped + 2 used = 8.
  EXPECT_EQ(clusterer.totalNumPeaks(), 8u);
  EXPECT_THAT(log.messages(), testing::Contains("DEBUG QmrStyleImsClustering: skipped 6 peaks whose intensity is not "
                                                "positive or whose m/z, mobility or intensity is not finite"));
}

TEST(QmrStyleClustering, TraceLinesHashTheClosedClustersFrameByFrame) {
  // One cluster (frames 0 and 1) closes before frame 4; after frames 4 and 5 the running hash
  // has combined its fingerprint once per frame.
  FrameTableBuilder builder;
  // The first argument is the table's frame index, 11 to 16, which differs from the ordinals 0 to
  // 5, so the log lines show which of the two they print.
  builder.frame(11, 0).scan(1.0f).peak(500.0, 10.0f).frame(12, 0).scan(1.0f).peak(500.0, 12.0f);
  builder.frame(13, 0).frame(14, 0).frame(15, 0).frame(16, 0);
  QmrStyleImsClustering clusterer;
  ScopedLog log(clusterer.logger(), Level::TRACE);
  auto const clusters = run(builder.build(), keepEverything(), clusterer);
  ASSERT_EQ(clusters.size(), 1u);
  std::uint64_t const hash = clusters[0].getHash();
  std::uint64_t once = 0;
  // Repeats the clusterer's running hash: it starts at 0 and takes in the fingerprint of each
  // closed cluster not yet popped, once per frame. The cluster is there after the fifth and the
  // sixth frame, hence the second round.
  hashCombineValue(once, hash);
  std::uint64_t twice = once;
  hashCombineValue(twice, hash);

  auto const debug = log.messagesWith("DEBUG QmrStyleImsClustering frame");
  ASSERT_EQ(debug.size(), 6u);
  EXPECT_EQ(debug[0], "DEBUG QmrStyleImsClustering frame 1, rtIndex=11: totalNumPeaks = 1, closedClusters = 0, "
                      "open clusters = 1, insertHash = 0");
  // The line counts frames from 1, so "frame 5" is ordinal 4, where the gap 4 - 1 = 3 closes the
  // cluster.
  EXPECT_EQ(debug[4], "DEBUG QmrStyleImsClustering frame 5, rtIndex=15: totalNumPeaks = 2, closedClusters = 1, "
                      "open clusters = 0, insertHash = " + std::to_string(once));
  EXPECT_THAT(debug[5], testing::EndsWith("insertHash = " + std::to_string(twice)));
  auto const frameLines = log.messagesWith("TRACE Frame ");
  // One line for the same cluster after each of the last two frames, since it waits in the closed
  // list until the pop.
  ASSERT_EQ(frameLines.size(), 2u);
  EXPECT_EQ(frameLines[0], "TRACE Frame 5, cl 0" + clusters[0].toString());
  EXPECT_THAT(log.messages(), testing::Contains("TRACE TimsPeak: { IndexRT=1, mobility=1, mz=500, I=12}"));
  EXPECT_THAT(log.messages(), testing::Contains("TRACE QmrStyleImsClustering: closed 1 clusters for rtIndex=4"));
  EXPECT_THAT(log.messages(), testing::Contains("TRACE Popping 1 clusters"));
}

/// A cluster record that counts how often its fingerprint and text form are made.
struct CountingCluster : TimsCluster {
  // The counters are static because the clusterer makes and moves its own records, which the test
  // cannot reach. These methods hide the base ones, and code instantiated with this type calls
  // them.
  static inline int hashes = 0;
  static inline int texts = 0;
  std::uint64_t getHash() const {
    ++hashes;
    return TimsCluster::getHash();
  }
  std::string toString() const {
    ++texts;
    return TimsCluster::toString();
  }
};

TEST(QmrStyleClustering, WithTraceOffNoHashOrTextIsMade) {
  FrameTableBuilder builder;
  // Integer division moves the m/z by 5 every four frames: 500, 505, 510. The first two clusters
  // close while frames are still arriving, at ordinals 6 and 10, so the logging per frame has
  // closed clusters to work on.
  for (int f = 0; f < 12; ++f) builder.frame().scan(1.0f).peak(500.0 + (f / 4) * 5, 10.0f);
  FrameTable const table = builder.build();
  // The TRACE pass is the counterpart of the DEBUG one: it shows that the counters do move,
  // without which the zeros would prove nothing.
  for (Level::type const level : {Level::DEBUG, Level::TRACE}) {
    BasicQmrStyleImsClustering<CountingCluster> clusterer;
    // The table's logger is reached through its concrete type, so the cast must succeed before the
    // levels are set.
    auto* concrete = dynamic_cast<TimsUniqueTable<CountingCluster>*>(&clusterer.openClusterManager());
    ASSERT_NE(concrete, nullptr);
    ScopedLog clustererLog(clusterer.logger(), level);
    ScopedLog tableLog(concrete->logger(), level);
    ScopedLog clusterLog(CountingCluster::logger(), level);
    // Static counters outlive the loop pass, so they are reset before each run.
    CountingCluster::hashes = CountingCluster::texts = 0;
    auto const clusters = run(table, keepEverything(), clusterer);
    EXPECT_EQ(clusters.size(), 3u);
    if (level == Level::DEBUG) {
      EXPECT_EQ(CountingCluster::hashes, 0);
      EXPECT_EQ(CountingCluster::texts, 0);
      EXPECT_TRUE(clustererLog.messagesWith("TimsPeak").empty());
    } else {
      EXPECT_GT(CountingCluster::hashes, 0);
      EXPECT_GT(CountingCluster::texts, 0);
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
