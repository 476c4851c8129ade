// One run of the ion-mobility clustering body on frame tables with known truth: ions apart in
// m/z, time or mobility become clusters holding all their peaks; the output values; empty
// input; segmentation and splitting with their size filter; the relative m/z tolerance; the
// summary lines; a consumed input; the body in its node's body pool; many threads in one run.
#include "log_recorder.hpp"
#include "tims_clustering_test_support.hpp"

#include <clustering-testdata/synthetic_run.hpp>
#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/internal/process_call.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::Body;
using clustering_test::definition;
using clustering_test::ScopedLog;
using logging::Level;
using qarn::testdata::FrameScans;
using qarn::testdata::FrameTable;
using qarn::testdata::ScanPeaks;

/// One raw peak of a fixture: frame row, mobility, m/z, intensity.
struct RawPeak {
  std::uint64_t frame;
  float mobility;
  double mz;
  float intensity;
  bool operator<(RawPeak const& o) const {
    return std::tie(frame, mobility, mz, intensity) < std::tie(o.frame, o.mobility, o.mz, o.intensity);
  }
  bool operator==(RawPeak const&) const = default;
};

/// Retention time of frame row f: 10 s + 0.5 s per frame.
float rtOf(std::uint64_t f) { return 10.0f + 0.5f * static_cast<float>(f); }

/// A frame table of `frames` rows holding the peaks (scans by descending mobility, peaks by m/z).
FrameTable tableOf(std::vector<RawPeak> peaks, std::size_t frames) {
  std::sort(peaks.begin(), peaks.end(), [](RawPeak const& a, RawPeak const& b) {
    return std::tie(a.frame, b.mobility, a.mz) < std::tie(b.frame, a.mobility, b.mz);
  });
  std::vector<std::uint64_t> index;
  std::vector<float> rt;
  std::vector<FrameScans> scans;
  std::size_t k = 0;
  for (std::uint64_t f = 0; f < frames; ++f) {
    std::vector<float> mobility;
    std::vector<ScanPeaks> lists;
    while (k < peaks.size() && peaks[k].frame == f) {
      float const m = peaks[k].mobility;
      std::vector<double> mz;
      std::vector<float> intensity;
      for (; k < peaks.size() && peaks[k].frame == f && peaks[k].mobility == m; ++k) {
        mz.push_back(peaks[k].mz);
        intensity.push_back(peaks[k].intensity);
      }
      mobility.push_back(m);
      lists.emplace_back(std::move(mz), std::move(intensity));
    }
    index.push_back(100 + f);
    rt.push_back(rtOf(f));
    scans.emplace_back(std::move(mobility), std::move(lists));
  }
  return FrameTable(std::move(index), std::move(rt), std::move(scans));
}

/// An ion over frames first .. first + profile.size() - 1: in each frame three scans around its
/// mobility, the middle one at the profile's intensity and the others at half of it.
std::vector<RawPeak> ion(double mz, float mobility, std::uint64_t first, std::vector<float> const& profile) {
  std::vector<RawPeak> peaks;
  for (std::size_t i = 0; i < profile.size(); ++i)
    for (int s = -1; s <= 1; ++s)
      peaks.push_back(RawPeak{first + i, mobility + 0.002f * static_cast<float>(s), mz + 0.0004 * s,
                              s == 0 ? profile[i] : profile[i] / 2});
  return peaks;
}

std::vector<RawPeak> operator+(std::vector<RawPeak> a, std::vector<RawPeak> const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// The raw peaks of output row r, with frame rows recovered from their retention times.
std::vector<RawPeak> peaksOf(TimsClusteringResultType const& out, std::size_t r) {
  auto const& list = out.getColumn<tags::Peaklist>()[r];
  std::vector<RawPeak> peaks;
  for (std::size_t k = 0; k < list.size(); ++k) {
    float const rt = list.getColumn<tags::RT>()[k];
    peaks.push_back(RawPeak{static_cast<std::uint64_t>(std::lround((rt - 10.0f) / 0.5f)),
                            list.getColumn<tags::Mobility>()[k], list.getColumn<tags::MZ>()[k],
                            list.getColumn<tags::Intensity>()[k]});
  }
  std::sort(peaks.begin(), peaks.end());
  return peaks;
}

std::vector<RawPeak> sorted(std::vector<RawPeak> peaks) {
  std::sort(peaks.begin(), peaks.end());
  return peaks;
}

/// Runs a body configured by `change` (minClusterSize 5 otherwise) on the table.
TimsClusteringResultType run(FrameTable const& table, std::function<void(mavo::ParameterSet&)> const& change = nullptr,
                             Body* useBody = nullptr) {
  auto params = definition(5);
  if (change) change(*params);
  Body local;
  Body& body = useBody ? *useBody : local;
  body.setParameters(*params);
  TimsClusteringResultType out;
  body.processMain(table, nullptr, out);
  return out;
}

std::vector<float> const bell = {10, 40, 100, 60, 20, 8};

TEST(TimsClusteringRun, IonsApartInMzTimeOrMobilityBecomeClustersWithAllTheirPeaks) {
  auto const a = ion(500.0, 1.0f, 0, bell);
  auto const b = ion(500.2, 1.0f, 0, bell);                       // apart in m/z
  auto const c = ion(500.0, 1.0f, 12, bell);                      // apart in time
  auto const d = ion(500.0, 1.3f, 0, {5, 30, 70, 90, 30, 10});    // apart in mobility only
  FrameTable const table = tableOf(a + b + c + d, 20);

  // The mobility margin counts scans (0.002 in 1/K0 here, measured from the frames): with the
  // default of 2 scans all four ions are told apart, the one 0.3 away in 1/K0 (150 scans) too.
  TimsClusteringResultType const out = run(table);
  ASSERT_EQ(out.size(), 4u);
  std::set<std::vector<RawPeak>> clusters;
  for (std::size_t r = 0; r < out.size(); ++r) clusters.insert(peaksOf(out, r));
  EXPECT_EQ(clusters, (std::set<std::vector<RawPeak>>{sorted(a), sorted(b), sorted(c), sorted(d)}));
  EXPECT_THAT(out.getColumn<tags::QualityFactor>(), ::testing::Each(-1));
  std::set<std::int64_t> const ids(out.getColumn<tags::ID>().begin(), out.getColumn<tags::ID>().end());
  EXPECT_EQ(ids.size(), 4u);

  // A margin of 160 scans reaches across the gap: the two ions that share m/z and elution end
  // up in one cluster.
  TimsClusteringResultType const merged = run(table, [](auto& p) { p.setParameterValue("mobilityDistance", 160.0); });
  ASSERT_EQ(merged.size(), 3u);
  std::size_t largest = 0;
  for (std::size_t r = 0; r < merged.size(); ++r) largest = std::max(largest, peaksOf(merged, r).size());
  EXPECT_EQ(largest, a.size() + d.size());
}

TEST(TimsClusteringRun, OutputValuesOfACluster) {
  // Two peaks share the largest intensity 100, in frames 2 and 4: RT is that of frame 2.
  std::vector<RawPeak> const peaks = {{1, 1.0f, 600.0, 20}, {2, 1.0f, 600.001, 100}, {3, 1.1f, 600.002, 50},
                                      {4, 1.0f, 600.0, 100}, {5, 1.2f, 600.001, 30}};
  FrameTable const table = tableOf(peaks, 8);
  TimsClusteringResultType const out = run(table);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.getColumn<tags::RT>()[0], static_cast<double>(rtOf(2)));
  EXPECT_EQ(out.getColumn<tags::Intensity>()[0], 100.0);
  double sum = 0, mz = 0, mob = 0;
  for (auto const& p : peaks) {
    sum += p.intensity;
    mz += p.intensity * p.mz;
    mob += p.intensity * static_cast<double>(p.mobility);
  }
  EXPECT_NEAR(out.getColumn<tags::MZ>()[0], mz / sum, 1e-9);
  EXPECT_NEAR(out.getColumn<tags::Mobility>()[0], mob / sum, 1e-6);
  EXPECT_EQ(out.getColumn<tags::QualityFactor>()[0], -1);
  // The peak table keeps the cluster's peak order (frames in order) with frame times.
  auto const& list = out.getColumn<tags::Peaklist>()[0];
  EXPECT_EQ(list.getColumn<tags::RT>(), (std::vector<float>{rtOf(1), rtOf(2), rtOf(3), rtOf(4), rtOf(5)}));
  EXPECT_EQ(list.getColumn<tags::Intensity>(), (std::vector<float>{20, 100, 50, 100, 30}));
}

TEST(TimsClusteringRun, EmptyInputAndTheLogLines) {
  Body body;
  ScopedLog log(body.logger(), Level::DEBUG);
  auto params = definition(5);
  body.setParameters(*params);
  log.clear();
  TimsClusteringResultType out;
  body.processMain(FrameTable(), nullptr, out);
  EXPECT_EQ(out.size(), 0u);
  EXPECT_THAT(log.messages(),
              ::testing::ElementsAre(
                  "INFO Start Tims Clustering [QMR-style]: 0 frames.",
                  "DEBUG TimsClustering<Map>::setClusteringParameters(): set heuristic 8",
                  "DEBUG Found 0 clusters in current input chunk", "DEBUG DbscanSegmentation disabled.",
                  "DEBUG Splitting disabled.", "INFO Split of clusters holding two m/z populations: 0 clusters more",
                  "INFO Split of clusters at elution valleys: 0 clusters more",
                  "INFO Merge of the halves of one ion: 0 clusters fewer",
                  "INFO *********************************************", "INFO Tims clustering done.",
                  "INFO Input:  0 raw data peaks", "INFO Output: 0 clusters",
                  "INFO *********************************************"));

  log.clear();
  body.processMain(tableOf(ion(500.0, 1.0f, 0, bell) + ion(700.0, 0.8f, 3, bell), 10), nullptr, out);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_THAT(log.messages(), ::testing::IsSupersetOf({"INFO Start Tims Clustering [QMR-style]: 10 frames.",
                                                       "DEBUG Found 2 clusters in current input chunk",
                                                       "INFO Input:  36 raw data peaks", "INFO Output: 2 clusters"}));
}

TEST(TimsClusteringRun, RelativeToleranceIsAppliedPerPeak) {
  // Two ions 20 ppm apart at m/z 1000 (0.02), co-eluting at one mobility; the window of the
  // clusterer alone (the split of two m/z populations would part what it joins).
  FrameTable const table = tableOf(ion(1000.0, 1.0f, 0, bell) + ion(1000.02, 1.0f, 0, bell), 8);
  auto const unit = [](std::string const& u, double tolerance) {
    return [=](mavo::ParameterSet& p) {
      p.setParameterValue("mzToleranceUnit", u);
      p.setParameterValue("mzTolerance", tolerance);
      p.setParameterValue("mzSplitSeparation", 0.0);
    };
  };
  EXPECT_EQ(run(table, unit("ppm", 10)).size(), 2u);   // a window of 0.01 at m/z 1000
  EXPECT_EQ(run(table, unit("ppm", 40)).size(), 1u);   // 0.04
  EXPECT_EQ(run(table, unit("Da", 10)).size(), 1u);    // 10 m/z units
  EXPECT_EQ(run(table, unit("Da", 0.01)).size(), 2u);
}

TEST(TimsClusteringRun, SegmentationSplitsWhatTheClustererJoinedAndFiltersBySize) {
  // Two ions 0.02 apart co-elute: the clusterer's window of 0.03 joins them, DBSCAN's m/z box of
  // 0.006 separates them. A third, weaker ion 0.01 above the second has only 4 peaks in 2 frames.
  auto const low = ion(500.00, 1.0f, 0, bell);
  auto const high = ion(500.02, 1.0f, 0, bell);
  std::vector<RawPeak> weak = ion(500.035, 1.0f, 2, {300, 300});
  weak.resize(4);
  FrameTable const table = tableOf(low + high + weak, 8);
  auto const withoutMzSplit = [](auto& p) { p.setParameterValue("mzSplitSeparation", 0.0); };
  TimsClusteringResultType const plain = run(table, withoutMzSplit);
  ASSERT_EQ(plain.size(), 1u);
  std::int64_t const parent = plain.getColumn<tags::ID>()[0];

  Body body;
  TimsClusteringResultType const segmented = run(
      table,
      [](auto& p) {
        p.setParameterValue("dbscanSegmentation", true);
        p.setParameterValue("minClusterSizeSplitting", 5);
      },
      &body);
  ASSERT_EQ(segmented.size(), 2u);
  EXPECT_EQ(peaksOf(segmented, 0), sorted(low));
  EXPECT_EQ(peaksOf(segmented, 1), sorted(high));
  EXPECT_THAT(segmented.getColumn<tags::QualityFactor>(), ::testing::Each(::testing::Gt(parent)));
  EXPECT_EQ(segmented.getColumn<tags::QualityFactor>()[0], segmented.getColumn<tags::QualityFactor>()[1]);
  EXPECT_EQ(body.dbscanNoisePeaks(), 0u);

  // With a minimum length of 3 frames the weak ion's group is dropped as well; the plain run
  // (no segmentation) keeps its one cluster, since only the table's own filter applies there.
  TimsClusteringResultType const longOnly = run(table, [](auto& p) {
    p.setParameterValue("dbscanSegmentation", true);
    p.setParameterValue("minClusterSizeSplitting", 1);
    p.setParameterValue("minClusterLength", 3);
  });
  EXPECT_EQ(longOnly.size(), 2u);
  TimsClusteringResultType const all = run(table, [](auto& p) {
    p.setParameterValue("dbscanSegmentation", true);
    p.setParameterValue("minClusterSizeSplitting", 1);
  });
  EXPECT_EQ(all.size(), 3u);
}

TEST(TimsClusteringRun, TheMzPopulationSplitPartsTwoIonsTheClustererJoinedAndOnlyThose) {
  // Two co-eluting ions 0.02 apart: the window of 0.03 joins them, the split parts them again,
  // each with all its peaks. One ion alone stays one cluster with its id drawn by the clusterer.
  auto const low = ion(500.00, 1.0f, 0, bell);
  auto const high = ion(500.02, 1.0f, 0, bell);
  TimsClusteringResultType const joined =
      run(tableOf(low + high, 8), [](auto& p) { p.setParameterValue("mzSplitSeparation", 0.0); });
  ASSERT_EQ(joined.size(), 1u);
  TimsClusteringResultType const parted = run(tableOf(low + high, 8));
  ASSERT_EQ(parted.size(), 2u);
  EXPECT_EQ(peaksOf(parted, 0), sorted(low));
  EXPECT_EQ(peaksOf(parted, 1), sorted(high));
  EXPECT_THAT(parted.getColumn<tags::QualityFactor>(), ::testing::Each(::testing::Ge(0)));
  TimsClusteringResultType const alone = run(tableOf(low, 8));
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(peaksOf(alone, 0), sorted(low));
  EXPECT_EQ(alone.getColumn<tags::QualityFactor>()[0], -1);
}

TEST(TimsClusteringRun, TheElutionSplitPartsTwoIonsOfNearMzElutingOneAfterTheOther) {
  // Two ions 1.6 mDa apart (one m/z population for the m/z split) at one mobility, the second
  // eluting 8 frames after the first: the clusterer joins them, the split at the valley between
  // the two elutions parts them again, each with all its peaks.
  std::vector<float> profile;
  for (int i = 0; i < 17; ++i) profile.push_back(static_cast<float>(1000.0 * std::exp(-0.5 * (i - 8) * (i - 8) / 7.0)));
  auto const early = ion(500.0, 1.0f, 0, profile);
  auto const late = ion(500.0016, 1.0f, 8, profile);
  TimsClusteringResultType const joined =
      run(tableOf(early + late, 26), [](auto& p) { p.setParameterValue("elutionSplitSeparation", 0.0); });
  ASSERT_EQ(joined.size(), 1u);
  TimsClusteringResultType const parted = run(tableOf(early + late, 26));
  ASSERT_EQ(parted.size(), 2u);
  std::vector<RawPeak> const first = peaksOf(parted, 0);
  std::vector<RawPeak> const second = peaksOf(parted, 1);
  EXPECT_EQ(first.size() + second.size(), early.size() + late.size());
  EXPECT_LT(first.back().frame, second.front().frame);
  EXPECT_NEAR(parted.getColumn<tags::MZ>()[0], 500.0, 0.0005);
  EXPECT_NEAR(parted.getColumn<tags::MZ>()[1], 500.0016, 0.0005);
  EXPECT_EQ(parted.getColumn<tags::QualityFactor>()[0], parted.getColumn<tags::QualityFactor>()[1]);

  // Forty such pairs in batches of 4 clusters: on 8 threads the rows, their peaks and their ids
  // (counted from the run's first) are those of the one-thread run.
  std::vector<RawPeak> pairs;
  for (int k = 0; k < 40; ++k) pairs = pairs + ion(400.0 + 0.5 * k, 1.0f, 0, profile) + ion(400.0016 + 0.5 * k, 1.0f, 8, profile);
  FrameTable const table = tableOf(pairs, 26);
  auto const runIn = [&](int threads, std::int64_t& base) {
    Body body;
    body.setConvertBatch(4);
    TimsClusteringResultType out;
    tbb::task_arena(threads).execute([&] {
      base = static_cast<std::int64_t>(TimsCluster::getIdCounter().load());
      out = run(table, nullptr, &body);
    });
    return out;
  };
  std::int64_t baseOne = 0;
  std::int64_t baseMany = 0;
  TimsClusteringResultType const one = runIn(1, baseOne);
  TimsClusteringResultType const many = runIn(8, baseMany);
  ASSERT_EQ(one.size(), 80u);
  ASSERT_EQ(many.size(), one.size());
  for (std::size_t r = 0; r < one.size(); ++r) {
    ASSERT_EQ(peaksOf(one, r), peaksOf(many, r)) << r;
    EXPECT_EQ(one.getColumn<tags::ID>()[r] - baseOne, many.getColumn<tags::ID>()[r] - baseMany) << r;
    EXPECT_EQ(one.getColumn<tags::QualityFactor>()[r] - baseOne, many.getColumn<tags::QualityFactor>()[r] - baseMany)
        << r;
  }
}

TEST(TimsClusteringRun, SegmentationMobilityBoxCountsScans) {
  // Two co-eluting ions at one m/z whose nearest scans lie 4 scans (0.008 in 1/K0) apart; a
  // mobility margin of 10 scans makes the clusterer join them. DBSCAN's mobility box of 3 scans
  // (0.006) separates them again, one of 5 scans (0.01) does not; 3.0 taken in 1/K0 would reach
  // over the whole range.
  auto const a = ion(500.0, 1.0f, 0, bell);
  auto const b = ion(500.0, 0.988f, 0, bell);
  FrameTable const table = tableOf(a + b, 8);
  for (auto const& [eps, segments] : {std::pair{3.0, 2u}, std::pair{5.0, 1u}}) {
    TimsClusteringResultType const out = run(table, [&eps = eps](auto& p) {
      p.setParameterValue("mobilityDistance", 10.0);
      p.setParameterValue("dbscanSegmentation", true);
      p.setParameterValue("mobDbscanEps", eps);
      p.setParameterValue("minClusterSizeSplitting", 5);
    });
    ASSERT_EQ(out.size(), segments) << "mobDbscanEps " << eps;
    if (segments == 2) {
      std::set<std::vector<RawPeak>> const groups{peaksOf(out, 0), peaksOf(out, 1)};
      EXPECT_EQ(groups, (std::set<std::vector<RawPeak>>{sorted(a), sorted(b)}));
    }
  }
}

TEST(TimsClusteringRun, SplittingCutsAtValleysAndBothStepsChain) {
  // One ion with two elution maxima in consecutive frames: one cluster, split in two.
  std::vector<float> const twoHumps = {5, 20, 60, 100, 50, 10, 50, 100, 60, 20, 5};
  auto const splitMe = ion(800.0, 0.9f, 0, twoHumps);
  auto const neighbour = ion(800.02, 0.9f, 0, twoHumps);
  FrameTable const table = tableOf(splitMe + neighbour, 14);
  auto const splitting = [](mavo::ParameterSet& p) {
    p.setParameterValue("doSplitting", true);
    p.setParameterValue("minClusterSizeSplitting", 2);
  };
  TimsClusteringResultType const split = run(tableOf(splitMe, 14), splitting);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split.getColumn<tags::QualityFactor>()[0], split.getColumn<tags::QualityFactor>()[1]);
  EXPECT_EQ(peaksOf(split, 0).size() + peaksOf(split, 1).size(), splitMe.size());
  EXPECT_EQ(peaksOf(split, 0).back().frame, 5u);   // the valley frame's last peak opens the next piece
  EXPECT_EQ(peaksOf(split, 1).front().frame, 5u);

  // Segmentation first separates the two ions, then each is split: four pieces whose parents
  // are the segments, not the clusterer's cluster.
  Body body;
  TimsClusteringResultType const both = run(
      table,
      [&](mavo::ParameterSet& p) {
        splitting(p);
        p.setParameterValue("dbscanSegmentation", true);
      },
      &body);
  ASSERT_EQ(both.size(), 4u);
  auto const& parents = both.getColumn<tags::QualityFactor>();
  EXPECT_EQ(std::set<std::int64_t>(parents.begin(), parents.end()).size(), 2u);
  for (std::size_t r = 0; r < both.size(); ++r) EXPECT_GT(both.getColumn<tags::ID>()[r], parents[r]);

  // The size filter: pieces spanning fewer than 7 frames are dropped.
  TimsClusteringResultType const longPieces = run(tableOf(splitMe, 14), [&](mavo::ParameterSet& p) {
    splitting(p);
    p.setParameterValue("minClusterLength", 7);
  });
  EXPECT_EQ(longPieces.size(), 0u);
}

TEST(TimsClusteringRun, AConsumedInputIsReleasedAndGivesTheSameClusters) {
  qarn::testdata::RunSpec spec;
  spec.frames = 30;
  spec.scans = 100;
  spec.plainFeatures = 60;
  spec.noisePerScan = 2;
  spec.keepOrigins = false;
  spec.seed = 5;
  FrameTable const original = qarn::testdata::makeSyntheticRun(spec).table;
  // One thread feeds frame by frame, several feed chunks of frames.
  for (int const threads : {1, 8}) {
    FrameTable input = original;
    Body body;
    body.setParameters(*definition(10));
    TimsClusteringResultType shared, consumed;
    tbb::task_arena(threads).execute([&] {
      body.process(std::as_const(input), shared);
      EXPECT_EQ(input, original);
      body.process(input, consumed);
    });
    for (auto const& frame : input.getColumn<tags::Frame>()) EXPECT_EQ(frame.size(), 0u);
    EXPECT_EQ(input.getColumn<tags::RT>(), original.getColumn<tags::RT>());
    ASSERT_EQ(shared.size(), consumed.size());
    ASSERT_GT(shared.size(), 50u);
    for (std::size_t r = 0; r < shared.size(); ++r) {
      EXPECT_EQ(shared.getColumn<tags::Peaklist>()[r], consumed.getColumn<tags::Peaklist>()[r]);
      EXPECT_EQ(shared.getColumn<tags::MZ>()[r], consumed.getColumn<tags::MZ>()[r]);
    }
  }
}

/// The steps one after the other on the whole cluster list, through the body's own members;
/// `noise` receives the peaks DBSCAN dropped.
TimsClusteringResultType stepByStep(Body& body, FrameTable const& table, std::uint64_t& noise) {
  TimsClusteringResultType unused;
  body.processMain(table, nullptr, unused);  // builds the frame times of this input
  std::uint64_t const noiseBefore = body.dbscanNoisePeaks();
  auto const& p = *body.parameters();
  QmrStyleImsClustering& clusterer = body.clusterer();
  clusterer.clear();
  body.setClusteringParameters();
  clusterer.insert(table, nullptr);
  clusterer.finish();
  std::vector<TimsCluster> clusters = clusterer.popClosedClusters();
  auto const filtered = [&](std::vector<std::vector<TimsCluster>>& lists) {
    std::vector<TimsCluster> kept;
    for (auto& list : lists)
      for (auto& c : list)
        if (c.rtMax - c.rtMin + 1 >= p.minClusterLength &&
            static_cast<int>(c.peaks.size()) >= p.minClusterSizeSplitting)
          kept.push_back(std::move(c));
    return kept;
  };
  if (p.dbscanSegmentation) {
    std::vector<std::vector<TimsCluster>> lists(clusters.size());
    body.doDbscan(clusters, lists);
    clusters = filtered(lists);
  }
  if (p.doSplitting) {
    std::vector<std::vector<TimsCluster>> lists(clusters.size());
    body.doSplitting(clusters, lists);
    clusters = filtered(lists);
  }
  TimsClusteringResultType out;
  body.convertTimsClusters2TimsClusteringResultType(clusters, out);
  noise = body.dbscanNoisePeaks() - noiseBefore;
  return out;
}

TEST(TimsClusteringRun, BatchesAsClustersCloseGiveTheTableOfTheWholeListStepByStep) {
  qarn::testdata::RunSpec spec;
  spec.frames = 40;
  spec.scans = 100;
  spec.plainFeatures = 100;
  spec.noisePerScan = 3;
  spec.keepOrigins = false;
  spec.seed = 8;
  FrameTable const table = qarn::testdata::makeSyntheticRun(spec).table;
  struct Case {
    char const* what;
    bool segmentation;
    bool splitting;
    bool calculateDelta;
  };
  for (Case const c : {Case{"plain", false, false, false}, Case{"segmentation", true, false, false},
                       Case{"splitting", false, true, false}, Case{"both", true, true, false},
                       Case{"both with the noise-derived delta", true, true, true}}) {
    // The steps of stepByStep: the m/z population split, the split at elution valleys, the merge
    // of halves and the split of clusters wider than one ion stay off (the merge pairs clusters of
    // one batch only, the width split measures one ion's width per batch).
    auto const configure = [&](mavo::ParameterSet& p) {
      p.setParameterValue("dbscanSegmentation", c.segmentation);
      p.setParameterValue("doSplitting", c.splitting);
      p.setParameterValue("calculateSplitDelta", c.calculateDelta);
      p.setParameterValue("minClusterSizeSplitting", 3);
      p.setParameterValue("mzSplitSeparation", 0.0);
      p.setParameterValue("elutionSplitSeparation", 0.0);
      p.setParameterValue("halvesProfileMatch", 0.0);
      p.setParameterValue("mzWidthSplitFactor", 0.0);
    };
    Body batched;
    batched.setConvertBatch(1);
    TimsClusteringResultType const a = run(table, configure, &batched);
    Body whole;
    auto params = definition(5);
    configure(*params);
    whole.setParameters(*params);
    std::uint64_t noise = 0;
    TimsClusteringResultType const b = stepByStep(whole, table, noise);
    ASSERT_GT(a.size(), 100u) << c.what;
    ASSERT_EQ(a.size(), b.size()) << c.what;
    EXPECT_EQ(a.getColumn<tags::Peaklist>(), b.getColumn<tags::Peaklist>()) << c.what;
    EXPECT_EQ(a.getColumn<tags::MZ>(), b.getColumn<tags::MZ>()) << c.what;
    EXPECT_EQ(a.getColumn<tags::RT>(), b.getColumn<tags::RT>()) << c.what;
    EXPECT_EQ(a.getColumn<tags::Intensity>(), b.getColumn<tags::Intensity>()) << c.what;
    EXPECT_EQ(batched.dbscanNoisePeaks(), noise) << c.what;
    EXPECT_EQ(batched.parameters()->minMaxSplitDelta, whole.parameters()->minMaxSplitDelta) << c.what;
    if (c.calculateDelta) {
      EXPECT_GT(batched.parameters()->minMaxSplitDelta, 0.0);
    }
  }
}

TEST(TimsClusteringRun, ManyThreadsWorkInsideOneRunWithTheSameResult) {
  qarn::testdata::RunSpec spec;
  spec.frames = 40;
  spec.scans = 200;
  spec.plainFeatures = 400;
  spec.noisePerScan = 5;
  spec.keepOrigins = false;
  spec.seed = 3;
  FrameTable const table = qarn::testdata::makeSyntheticRun(spec).table;
  for (bool const steps : {false, true}) {
    auto const runIn = [&](int threads, Body& body) {
      TimsClusteringResultType out;
      tbb::task_arena(threads).execute([&] {
        out = run(
            table,
            [&](mavo::ParameterSet& p) {
              p.setParameterValue("dbscanSegmentation", steps);
              p.setParameterValue("doSplitting", steps);
            },
            &body);
      });
      return out;
    };
    Body one, many;
    TimsClusteringResultType const a = runIn(1, one);
    TimsClusteringResultType const b = runIn(16, many);
    EXPECT_EQ(one.clusterer().framesSplit(), 0u);
    EXPECT_GT(many.clusterer().framesSplit(), 0u);
    ASSERT_EQ(a.size(), b.size()) << steps;
    for (std::size_t r = 0; r < a.size(); ++r) {
      ASSERT_EQ(a.getColumn<tags::Peaklist>()[r], b.getColumn<tags::Peaklist>()[r]) << steps;
      EXPECT_EQ(a.getColumn<tags::RT>()[r], b.getColumn<tags::RT>()[r]);
      // Pieces of a parent in both runs alike.
      EXPECT_EQ(a.getColumn<tags::QualityFactor>()[r] < 0, b.getColumn<tags::QualityFactor>()[r] < 0);
    }
    EXPECT_EQ(one.dbscanNoisePeaks(), many.dbscanNoisePeaks());
  }
}

TEST(TimsClusteringRun, TheNodesBodyPoolConfiguresBodiesAndHandsOverAnUnsharedInput) {
  mavo::ConcurrentParameterizedBodyHandler<Body> pool;
  auto params = definition(5);
  params->setParameterValue("mzTolerance", 0.05);
  pool.setParameters(std::shared_ptr<mavo::ParameterSet const>(std::move(params)));
  auto handle = pool.getBody();
  EXPECT_EQ(handle->body->clusteringParameters().mzTolerance, 0.05);

  using In = std::tuple<std::shared_ptr<FrameTable>>;
  using Out = std::tuple<std::shared_ptr<TimsClusteringResultType>>;
  In in{std::make_shared<FrameTable>(tableOf(ion(500.0, 1.0f, 0, bell), 8))};
  Out out{std::make_shared<TimsClusteringResultType>()};
  In const sharedCopy = in;  // shared: read only
  mavo::detail::callProcess(*handle->body, in, out);
  EXPECT_EQ(std::get<0>(out)->size(), 1u);
  EXPECT_EQ(std::get<0>(in)->getColumn<tags::Frame>()[0].size(), 3u);

  In unshared{std::make_shared<FrameTable>(tableOf(ion(500.0, 1.0f, 0, bell), 8))};
  Out out2{std::make_shared<TimsClusteringResultType>()};
  mavo::detail::callProcess(*handle->body, unshared, out2);
  EXPECT_EQ(std::get<0>(out2)->size(), 1u);
  EXPECT_EQ(std::get<0>(unshared)->getColumn<tags::Frame>()[0].size(), 0u);  // consumed
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
