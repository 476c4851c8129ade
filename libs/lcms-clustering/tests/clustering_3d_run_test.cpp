// The 3D clustering loop and driver on generated runs with known truth: the same result with
// and without the parallel loops, no generations, allToOut, the size filter, the numbering and
// order of the rows, the log lines of each level, and the recovery of the planted traces and
// mobility twins beside the streaming path's.
#include "clustering_3d_test_support.hpp"
#include "log_recorder.hpp"
#include "recording_callback.hpp"
#include "tims_clustering_test_support.hpp"

#include <clustering-testdata/frame_table_builder.hpp>
#include <clustering-testdata/synthetic_run.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/hashes.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/clustering_algorithm_3d.hpp>


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::ScopedLog;
using logging::Level;
using qarn::testdata::FeatureKind;
using qarn::testdata::FrameTable;
using qarn::testdata::FrameTableBuilder;
using qarn::testdata::PeakOrigin;
using qarn::testdata::RunSpec;
using qarn::testdata::SyntheticRun;

/// One second per frame, so that elution widths (1.5 to 4 frames) meet the retention-time
/// deviations of the tuning defaults.
RunSpec runSpec() {
  // The fixed seed makes the run reproducible. The recovery rates and the row counts asserted
  // below hold for this run, so a change of any value here means checking those limits again.
  RunSpec spec;
  spec.frames = 40;
  spec.scans = 160;
  spec.secondsPerFrame = 1.0f;
  spec.mzLow = 300;
  spec.mzHigh = 1000;
  spec.plainFeatures = 60;
  spec.mobilityTwinPairs = 10;
  spec.weakFeatures = 10;
  spec.noisePerScan = 1;
  spec.seed = 5;
  return spec;
}

// Built once, at the first use, and shared by the tests. It is const because a test that changed
// it would alter the input of the others; a test that needs a table to consume takes a copy.
SyntheticRun const& sharedRun() {
  static SyntheticRun const run = qarn::testdata::makeSyntheticRun(runSpec());
  return run;
}

// GoogleTest creates a new fixture object for each test, so changes to `p` in one test do not
// reach another.
struct Run3D : ::testing::Test {
  Clustering3DParam p;
  logging::Logger logger = logging::Logger::getLogger("qarn.test.clustering3d.run");

  // Passes a null pointer where a caller could hand over a table to be consumed, so the same input
  // can be clustered repeatedly.
  TimsClusteringResultType run(FrameTable const& in, int minClusterSize = 5) {
    TimsClusteringResultType out;
    clusteringAlgorithm3D(in, static_cast<FrameTable*>(nullptr), out, nullptr, logger, p, minClusterSize);
    return out;
  }
};

TEST_F(Run3D, TheParallelLoopsGiveTheSameResultBitForBit) {
  p.parallel = false;
  TimsClusteringResultType const serial = run(sharedRun().table);
  p.parallel = true;
  TimsClusteringResultType const parallel = run(sharedRun().table);
  // Two empty results would also be equal, so the comparison first needs a result of some size.
  ASSERT_GT(serial.size(), 50u);
  // Equality is exact, without a tolerance: a parallel loop that summed floating-point shares in
  // an order depending on the threads would fail here.
  EXPECT_TRUE(serial == parallel);
  EXPECT_EQ(resultHash(serial), resultHash(parallel));
  p.seed = 2;
  // Another seed must give another hash. This shows that the hash reacts to the result and that
  // the seed reaches the clustering.
  EXPECT_NE(resultHash(run(sharedRun().table)), resultHash(serial));
}

TEST_F(Run3D, RowsAreNumberedWithoutGapsAndHoldSortedPeaksOfAtLeastTheMinimumSize) {
  // Minimum size 0 keeps all aggregates, so `sizes` below counts the rows for each number of peaks
  // before any filtering.
  TimsClusteringResultType const all = run(sharedRun().table, 0);
  auto const& ids = all.getColumn<tags::ID>();
  auto const& quality = all.getColumn<tags::QualityFactor>();
  auto const& lists = all.getColumn<tags::Peaklist>();
  std::map<std::size_t, std::size_t> sizes;
  for (std::size_t r = 0; r < all.size(); ++r) {
    EXPECT_EQ(ids[r], static_cast<std::int64_t>(r));
    // In the 3D results the quality column carries the row number, the same as the ID, and not a
    // measure of quality.
    EXPECT_EQ(quality[r], ids[r]);
    ClusterPeakType const& peaks = lists[r];
    ++sizes[peaks.size()];
    auto const& rt = peaks.getColumn<tags::RT>();
    auto const& mob = peaks.getColumn<tags::Mobility>();
    auto const& in = peaks.getColumn<tags::Intensity>();
    // Peaks are ordered by rising retention time and, within one retention time, by falling
    // mobility; equal mobilities are allowed. Rows with a single peak pass without a comparison.
    for (std::size_t k = 1; k < peaks.size(); ++k)
      ASSERT_TRUE(rt[k - 1] < rt[k] || (rt[k - 1] == rt[k] && mob[k - 1] >= mob[k])) << "row " << r;
    // The apex: the first peak of greatest intensity.
    std::size_t const apex = static_cast<std::size_t>(std::max_element(in.begin(), in.end()) - in.begin());
    // max_element returns the first of equal maxima, so ties go to the earlier peak in the sorted
    // list. The row repeats the values of that one peak, not a sum or a mean, so exact equality is
    // right.
    EXPECT_EQ(all.getColumn<tags::Intensity>()[r], static_cast<double>(in[apex]));
    EXPECT_EQ(all.getColumn<tags::RT>()[r], static_cast<double>(rt[apex]));
  }
  // Aggregates of exactly the minimum size stay; one peak fewer and they go.
  std::size_t const k = std::find_if(sizes.begin(), sizes.end(), [](auto const& e) { return e.first >= 3; })->first;
  // The map is sorted, so `k` is the smallest size from 3 upwards that occurs. With sizes 1, 3 and
  // 4 found 7, 2 and 5 times, k is 3 and this count is 7: a minimum of 3 must give 7 rows, and a
  // minimum of 4 must give 7 - 2 = 5.
  std::size_t const atLeastK = [&] {
    std::size_t n = 0;
    for (auto const& [size, count] : sizes) n += size >= k ? count : 0;
    return n;
  }();
  EXPECT_EQ(run(sharedRun().table, static_cast<int>(k)).size(), atLeastK);
  EXPECT_EQ(run(sharedRun().table, static_cast<int>(k) + 1).size(), atLeastK - sizes[k]);
  // A negative minimum acts like 0 and filters nothing; a conversion to an unsigned size would
  // instead remove all rows.
  EXPECT_EQ(run(sharedRun().table, -4).size(), all.size());
}

TEST_F(Run3D, NoGenerationsGiveNoClustersAndAllToOutOneRowPerBucket) {
  // The default bucket sizes in retention time and mobility are 1e6, so both frames and both
  // mobilities share a bucket and the m/z alone separates the peaks. Three lie within 0.02 of 500,
  // one at 700.
  FrameTable const in = clustering_test::frameTableOf(
      {{1, 1.0f, 500.0, 5}, {1, 1.0f, 500.01, 9}, {2, 0.9f, 500.02, 1}, {2, 0.9f, 700.0, 3}});
  p.numGenerations = 0;
  EXPECT_EQ(run(in).size(), 0u);

  p.allToOut = true;
  ScopedLog log(logger, Level::INFO);
  // The limit of 1000 is far above the four input peaks, so a size filter applied in this mode
  // would leave no rows.
  TimsClusteringResultType const out = run(in, 1000);
  ASSERT_EQ(out.size(), 2u);  // the 0.05 m/z slices at 500 and 700; the size limit does not apply
  EXPECT_THAT(out.getColumn<tags::ID>(), ::testing::ElementsAre(0, 1));
  EXPECT_THAT(out.getColumn<tags::QualityFactor>(), ::testing::ElementsAre(0, 1));
  // The first row takes the m/z of its strongest peak, intensity 9 at 500.01. An
  // intensity-weighted mean of the three peaks would be about 500.007.
  EXPECT_THAT(out.getColumn<tags::MZ>(), ::testing::ElementsAre(500.01, 700.0));
  EXPECT_EQ(out.getColumn<tags::Peaklist>()[0].size(), 3u);
  EXPECT_THAT(log.messages(), ::testing::Contains("INFO Input: 4 raw data peaks"));
  EXPECT_TRUE(log.messagesWith("Output: ").empty());
}

TEST_F(Run3D, HashAndTraceLinesOnlyAtTheirLevel) {
  FrameTable const& in = sharedRun().table;
  {
    ScopedLog log(logger, Level::INFO);
    run(in);
    EXPECT_TRUE(log.messagesWith("hash").empty());
    EXPECT_TRUE(log.messagesWith("time, ").empty());
    // The parameter dump appears once per run, not once per generation.
    EXPECT_EQ(log.messagesWith("TimsClustering3D parameters: parallel: 1, seed: 1, ").size(), 1u);
    EXPECT_EQ(log.messagesWith("INFO Output: ").size(), 1u);
  }
  {
    ScopedLog log(logger, Level::DEBUG);
    TimsClusteringResultType const out = run(in);
    EXPECT_THAT(log.messages(),
                ::testing::Contains(">>>>>>>>>>>> input hash: " + std::to_string(inputHash(in))).Times(0));
    // Recorded messages start with their level and Contains compares whole messages, so the prefix
    // is part of the expected text. That is also why the same line without "DEBUG " must not be
    // found.
    EXPECT_THAT(log.messages(), ::testing::Contains("DEBUG >>>>>>>>>>>> input hash: " + std::to_string(inputHash(in))));
    // The logged hash must be that of the table the caller receives, so rows may not change after
    // it has been logged.
    EXPECT_THAT(log.messages(), ::testing::Contains("DEBUG >>>>>>>>>>>> result hash: " + std::to_string(resultHash(out))));
    // One heading for each of the five default generations.
    EXPECT_EQ(log.messagesWith(" ############## generation ").size(), 5u);
    EXPECT_TRUE(log.messagesWith("######### iteration").empty());  // nothing traced
    EXPECT_TRUE(log.messagesWith("traced cluster aggregate").empty());
  }
  {
    // A trace rectangle around the strongest feature: its clusters and its aggregate are traced.
    auto const& f = *std::max_element(sharedRun().features.begin(), sharedRun().features.end(),
                                      [](auto const& a, auto const& b) { return a.apexIntensity < b.apexIntensity; });
    p.doTraceRect = true;
    // At one second per frame the frame number serves as the retention time, so the window reaches
    // one frame to either side of the apex: for apex frame 20 it is 19 to 21. Mobility and m/z get
    // 0.01 to either side.
    p.traceRt0 = static_cast<float>(f.apexFrame - 1);
    p.traceRt1 = static_cast<float>(f.apexFrame + 1);
    p.traceMob0 = static_cast<float>(f.apexMobility - 0.01);
    p.traceMob1 = static_cast<float>(f.apexMobility + 0.01);
    p.traceMz0 = f.monoMz - 0.01;
    p.traceMz1 = f.monoMz + 0.01;
    ScopedLog log(logger, Level::DEBUG);
    run(in);
    EXPECT_FALSE(log.messagesWith("######### iteration").empty());
    EXPECT_FALSE(log.messagesWith("\nTRACED CLUSTERS:").empty());
    // Each aggregate is logged as a single message with line breaks inside, so the clusters and
    // the resulting line after "=>" can both be looked for in the first one.
    auto const traced = log.messagesWith("traced cluster aggregate ");
    ASSERT_FALSE(traced.empty());
    EXPECT_THAT(traced[0], ::testing::HasSubstr(", clusters are:\nid: "));
    EXPECT_THAT(traced[0], ::testing::HasSubstr("\n=> rt: ["));
  }
}

// Values the point grid cannot hold are refused before any clustering, naming the frame (its
// position and IndexRT) and the scan; peaks without an intensity, and scans without a mobility,
// are left out with one warning that counts them, and the rest clusters as without them.
TEST_F(Run3D, NonFiniteInputValuesAreRefusedOrLeftOutWithOneWarning) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  /// Two frames of one ion over three scans, with `odd` changing the second frame's second scan.
  auto const table = [](auto odd) {
    FrameTableBuilder b;
    for (std::uint64_t frame = 0; frame < 2; ++frame) {
      // The IndexRT starts at 10, so it differs from the position of the frame. The errors must
      // name both, frame 1 and IndexRT 11, and a mix-up of the two would show.
      b.frame(10 + frame, 1.0f + static_cast<float>(frame));
      for (int scan = 0; scan < 3; ++scan) {
        float const mobility = 1.0f - 0.01f * static_cast<float>(scan);
        // The odd scan replaces an ordinary one of two peaks. With ordinary scans throughout, the
        // table has 2 frames * 3 scans * 2 peaks = 12 peaks, the number from which the INFO count
        // below is derived.
        if (frame == 1 && scan == 1) {
          odd(b, mobility);
        } else {
          b.scan(mobility).peak(500.0, 100.0f).peak(500.001, 50.0f);
        }
      }
    }
    return b.build();
  };
  struct Refused {
    char const* name;
    FrameTable in;
    // The position in the message counts frames and scans from 0. In the first case a valid peak
    // precedes the infinite one in the same scan, so checking the first peak of a scan is not
    // enough.
    std::string message;
  } const refused[] = {
      {"infinite m/z", table([](FrameTableBuilder& b, float m) { b.scan(m).peak(500.0, 1.0f).peak(HUGE_VAL, 1.0f); }),
       "TimsClustering3D: frame 1 (IndexRT 11), scan 1: m/z values must be finite"},
      {"m/z not a number", table([](FrameTableBuilder& b, float m) { b.scan(m).peak(std::nan(""), 1.0f); }),
       "TimsClustering3D: frame 1 (IndexRT 11), scan 1: m/z values must be finite"},
      {"infinite mobility", table([inf](FrameTableBuilder& b, float) { b.scan(inf).peak(500.0, 1.0f); }),
       "TimsClustering3D: frame 1 (IndexRT 11), scan 1: mobility values must be finite"},
  };
  for (Refused const& c : refused) {
    ScopedLog log(logger, Level::INFO);
    try {
      // run() has to throw std::invalid_argument; if it returns, the next line records a failure
      // and the remaining cases still run.
      run(c.in);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (std::invalid_argument const& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_TRUE(log.messagesWith("Output: ").empty()) << c.name;
  }

  // Here the odd scan has the same peaks as the ordinary ones, which gives the control table for
  // the last check.
  FrameTable const clean = table([](FrameTableBuilder& b, float m) { b.scan(m).peak(500.0, 100.0f).peak(500.001, 50.0f); });
  struct LeftOut {
    char const* name;
    FrameTable in;
    // Counted in peaks, not scans: one intensity that is not a number drops one peak, while a scan
    // without a mobility drops both of its peaks.
    int dropped;
    /// The peaks clustered as those of this table.
    std::optional<FrameTable> same;
  } const leftOut[] = {
      {"intensity not a number", table([nan](FrameTableBuilder& b, float m) { b.scan(m).peak(500.0, 100.0f).peak(500.001, nan); }),
       1, table([](FrameTableBuilder& b, float m) { b.scan(m).peak(500.0, 100.0f); })},
      {"scan without a mobility", table([nan](FrameTableBuilder& b, float) { b.scan(nan).peak(500.0, 100.0f).peak(500.001, 50.0f); }),
       2, std::nullopt},
  };
  for (LeftOut const& c : leftOut) {
    ScopedLog log(logger, Level::INFO);
    TimsClusteringResultType const out = run(c.in, 2);
    // Comparing with a list of one entry demands a single warning with the total, not one per peak
    // or scan.
    EXPECT_EQ(log.messagesWith("left out"),
              std::vector<std::string>{"WARN TimsClustering3D: " + std::to_string(c.dropped) +
                                       " raw data peaks left out: their intensity or their scan's mobility is not a number"})
        << c.name;
    // The input line counts what remains after the removal: 12 - 1 = 11 and 12 - 2 = 10.
    EXPECT_EQ(log.messagesWith("INFO Input: "),
              std::vector<std::string>{"INFO Input: " + std::to_string(12 - c.dropped) + " raw data peaks"})
        << c.name;
    if (c.same) {
      // This second run logs into the same recorder, so it has to come after the checks of the
      // messages.
      TimsClusteringResultType const expected = run(*c.same, 2);
      // Without this check two empty results would agree and prove nothing.
      EXPECT_GT(expected.size(), 0u) << c.name;
      EXPECT_EQ(resultHash(out), resultHash(expected)) << c.name;
    }
  }
  // Clean input: no warning.
  {
    ScopedLog log(logger, Level::INFO);
    run(clean);
    EXPECT_TRUE(log.messagesWith("left out").empty());
  }
}

TEST_F(Run3D, TheNodeRunsThe3dPathAndConsumesAnInputItMayKeep) {
  auto params = clustering_test::definition(5);
  params->setParameterValue("clustering3d", true);
  clustering_test::Body body;
  body.setParameters(*params);
  // A copy, because processMain empties the table it is given and the shared run must stay whole.
  FrameTable in = sharedRun().table;
  TimsClusteringResultType viaNode;
  // The same table is passed as input and as the one that may be consumed; this is how a caller
  // gives up its input.
  body.processMain(in, &in, viaNode);
  EXPECT_EQ(in.size(), 0u);
  // Consuming the input must not change the result. The comparison also needs the node's default
  // parameters to match the defaults of `p`, since neither side changes a tuning value.
  EXPECT_TRUE(viaNode == run(sharedRun().table, 5));
}

using clustering_test::RecordingCallback;

TEST_F(Run3D, TheLoopReportsEveryIterationAndWithoutIterationsOnlySeeds) {
  FrameTable const& in = sharedRun().table;
  FastExp const fastExp(3.0);
  RecordingCallback cb;
  {
    // A container is built for each clustering, since the loop works on its buckets; the block
    // ends its life before the second one is built.
    BucketContainer container(in, static_cast<FrameTable*>(nullptr), ProgressReporter{}, p.buckSizeRt,
                              p.buckSizeMob, p.buckSizeMz);
    std::vector<Cluster3D> const clusters = clustering3d(container, fastExp, p, ProgressReporter{&cb, 0.08, 0.73}, logger);
    // The terms are the iterations of the five generations, 60 in all, with one progress report
    // for each.
    ASSERT_EQ(cb.fractions.size(), 15u + 14 + 12 + 11 + 8);
    EXPECT_TRUE(std::is_sorted(cb.fractions.begin(), cb.fractions.end()));
    // The reporter covers a span of 0.73 starting at 0.08, so the last iteration must arrive at
    // its end, 0.81.
    EXPECT_DOUBLE_EQ(cb.fractions.back(), 0.08 + 0.73);
    // Finished clusters first, then those still iterating; ids unique.
    auto const firstUnfinished = std::find_if(clusters.begin(), clusters.end(),
                                              [](Cluster3D const& c) { return c.state != Cluster3D::Finished; });
    // Once an unfinished cluster appears, no finished one may follow. If all clusters are finished
    // the range is empty and the check holds.
    EXPECT_TRUE(std::all_of(firstUnfinished, clusters.end(),
                            [](Cluster3D const& c) { return c.state != Cluster3D::Finished; }));
    std::set<unsigned long> ids;
    for (Cluster3D const& c : clusters) ids.insert(c.id);
    EXPECT_EQ(ids.size(), clusters.size());
  }
  // The recorder still holds the fractions of the first run, which would break the check for
  // emptiness below.
  cb.fractions.clear();
  // A multiplier of 0 leaves no iterations in any generation. The seeds are still placed, so the
  // list is not empty, but there is nothing to report.
  p.iterationsMultiplier = 0;
  BucketContainer container(in, static_cast<FrameTable*>(nullptr), ProgressReporter{}, p.buckSizeRt, p.buckSizeMob,
                            p.buckSizeMz);
  std::vector<Cluster3D> const seeds = clustering3d(container, fastExp, p, ProgressReporter{&cb, 0.08, 0.73}, logger);
  EXPECT_TRUE(cb.fractions.empty());
  ASSERT_FALSE(seeds.empty());
  std::size_t fresh = 0;
  for (Cluster3D const& c : seeds) {
    // Without iterations no cluster can finish, so just the two early states may occur.
    EXPECT_TRUE(c.state == Cluster3D::New || c.state == Cluster3D::Active);
    fresh += c.state == Cluster3D::New;
  }
  EXPECT_GT(fresh, 0u);  // seeds of the later generations are never updated
}

using Trace = std::pair<std::int32_t, std::int16_t>;

// The counts are nested: `separate` is a part of `whole`, and `whole` a part of `traces`. High
// `whole` with low `separate` means that traces stay in one piece but are merged with other peaks.
struct Recovery {
  std::size_t traces = 0;
  std::size_t whole = 0;     // traces with at least 80 % of their peaks in one cluster
  std::size_t separate = 0;  // ... which holds at least 80 % peaks of this trace
};

/// Per kind: the traces of at least `minPeaks` peaks and how many of them one cluster holds
/// (mostly). `clusterOf` gives a cluster number to each peak in table order (or -1).
std::map<FeatureKind, Recovery> recover(SyntheticRun const& run, std::vector<long> const& clusterOf,
                                        std::size_t minPeaks) {
  std::map<Trace, std::map<long, std::size_t>> shares;
  std::map<long, std::size_t> clusterSize;
  // Origins and clusters are matched by position, so `clusterOf` needs one entry per input peak in
  // the order of the table.
  for (std::size_t i = 0; i < run.origins.size(); ++i) {
    PeakOrigin const o = run.origins[i];
    ++clusterSize[clusterOf[i]];
    // A peak with a negative feature number belongs to no trace, but it has already been added to
    // the size of its cluster. It therefore lowers the purity of that cluster.
    if (o.feature >= 0) ++shares[{o.feature, o.isotope}][clusterOf[i]];
  }
  std::map<FeatureKind, Recovery> result;
  for (auto const& [trace, byCluster] : shares) {
    std::size_t total = 0, best = 0;
    long bestCluster = -1;
    for (auto const& [cluster, n] : byCluster) {
      total += n;
      // Peaks without a cluster (-1) count towards the total but can never form the best share. If
      // all peaks of a trace are unclustered, `best` stays 0 and the trace is left before
      // `bestCluster` is used. On a tie the lower cluster number stays.
      if (cluster >= 0 && n > best) {
        best = n;
        bestCluster = cluster;
      }
    }
    if (total < minPeaks) continue;
    // The entry of a kind is created here, after the size check, so a kind whose traces are all
    // too short is absent from the result.
    Recovery& r = result[run.features[static_cast<std::size_t>(trace.first)].kind];
    ++r.traces;
    // Integer form of the 80 % limit, without rounding. For a trace of 25 peaks, 20 in one cluster
    // give 200 against 200 and count as whole; 19 give 190 and do not. The purity check works
    // alike: those 20 peaks are separate in a cluster of 25 peaks but not in one of 26, where 200
    // is less than 208.
    if (10 * best < 8 * total) continue;
    ++r.whole;
    if (10 * best >= 8 * clusterSize[bestCluster]) ++r.separate;
  }
  return result;
}

/// The cluster of every input peak (table order) after the 3D run: rows hold the peaks' values.
std::vector<long> clusterOfPeaks(SyntheticRun const& run, TimsClusteringResultType const& out) {
  // Peaks are found again by their exact values, so the rows must hand on retention time, mobility
  // and m/z unchanged, and each combination has to be unique in the input.
  std::map<std::tuple<float, float, double>, std::size_t> positions;
  std::size_t i = 0;
  auto const& rts = run.table.getColumn<tags::RT>();
  auto const& frames = run.table.getColumn<tags::Frame>();
  for (std::size_t f = 0; f < run.table.size(); ++f) {
    auto const& mob = frames[f].getColumn<tags::Mobility>();
    auto const& lists = frames[f].getColumn<tags::Peaklist>();
    // Numbers the peaks by frame, scan and place in the scan, the order in which the origins of
    // the run are listed.
    for (std::size_t s = 0; s < frames[f].size(); ++s)
      for (double mz : lists[s].getColumn<tags::MZ>()) positions[{rts[f], mob[s], mz}] = i++;
  }
  // Peaks that occur in no row, such as those of aggregates below the minimum size, keep -1.
  std::vector<long> cluster(i, -1);
  auto const& lists = out.getColumn<tags::Peaklist>();
  for (std::size_t r = 0; r < out.size(); ++r) {
    auto const& p = lists[r];
    // at() throws for a peak that is not in the input, so an altered value ends the test instead
    // of being counted as unclustered.
    for (std::size_t k = 0; k < p.size(); ++k)
      cluster[positions.at({p.getColumn<tags::RT>()[k], p.getColumn<tags::Mobility>()[k], p.getColumn<tags::MZ>()[k]})] =
          static_cast<long>(r);
  }
  return cluster;
}

TEST_F(Run3D, PlantedTracesAndMobilityTwinsAreRecoveredBesideTheStreamingPath) {
  SyntheticRun const& run = sharedRun();
  // The local `run` hides the member function of the same name, hence `this->run`. Traces under 20
  // peaks are left out for both paths.
  auto const threeD = recover(run, clusterOfPeaks(run, this->run(run.table, 5)), 20);

  // The same minimum size of 5 as for the 3D run, and "clustering3d" is not set, so the node takes
  // its streaming path. The null pointer below keeps the shared table from being consumed.
  auto params = clustering_test::definition(5);
  clustering_test::Body streaming;
  streaming.setParameters(*params);
  TimsClusteringResultType streamed;
  streaming.processMain(run.table, nullptr, streamed);
  auto const qmr = recover(run, clusterOfPeaks(run, streamed), 20);

  for (auto const& [kind, r] : threeD) {
    // A kind may be missing from the streaming result; it is then printed with zeros instead of
    // throwing.
    Recovery const s = qmr.count(kind) ? qmr.at(kind) : Recovery{};
    std::printf("%-13s traces %4zu | 3D whole %4zu separate %4zu | streaming whole %4zu separate %4zu\n",
                qarn::testdata::toString(kind).c_str(), r.traces, r.whole, r.separate, s.whole, s.separate);
  }
  Recovery const plain = threeD.at(FeatureKind::Plain);
  // Percentages are compared by cross-multiplication to stay in integers. Of 60 traces, 54 would
  // have to be whole (5400 against 5400) and 51 separate (5100 against 5100).
  EXPECT_GE(plain.whole * 100, plain.traces * 90);
  EXPECT_GE(plain.separate * 100, plain.traces * 85);
  // The streaming path's default mobility window spans both twins; the 3D clustering's
  // Gaussians keep a good part of them apart (about a third on this run, the streaming path a tenth).
  Recovery const twins = threeD.at(FeatureKind::MobilityTwin);
  EXPECT_GE(twins.separate * 100, twins.traces * 30);
  // Besides the fixed limit, the 3D path must keep more twins apart than the streaming path does
  // on the same input.
  EXPECT_GT(twins.separate, qmr.at(FeatureKind::MobilityTwin).separate);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
