// The open-cluster table: which open cluster a peak joins (windows, selection rules and their
// tie rules, the order of visiting bins and entries), when clusters close and are handed over,
// duplicate ids and the m/z bin arithmetic at its edges.
//
// The m/z tolerance is 0.25 in most cases, so that window edges are exact binary fractions; the
// bin of a centroid c is then trunc(4c - 1) and a peak at x searches bins trunc(4x - 2) to
// trunc(4x).
#include "log_recorder.hpp"

#include <lcms-clustering/detail/open_clusters_unique_table.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::ScopedLog;
using logging::Level;
using Peak = TimsCluster::TimsPeak;
using Table = TimsUniqueTable<TimsCluster>;

TimsCluster clusterOf(std::vector<Peak> const& peaks) {
  TimsCluster c;
  c.peaks = peaks;
  c.recomputeStatistics();
  return c;
}

/// A single peak in frame 0 at mobility 1.0.
Peak at(double mz, double intensity = 10.0, double mobility = 1.0, std::uint64_t frame = 0) {
  return Peak{static_cast<std::uint32_t>(frame), static_cast<float>(mobility), mz, static_cast<float>(intensity)};
}

ClusteringParameters quarterTolerance() {
  ClusteringParameters p;
  p.mzTolerance = 0.25;
  return p;
}

struct Candidate {
  std::string label;
  std::vector<Peak> peaks;
};

/// Inserts the candidates in order (later ones are the newer entries of their bin), then the
/// probe; returns the label of the cluster that received the probe, "new" for a new cluster.
std::string joinedBy(ClusteringParameters const& params, std::vector<Candidate> const& candidates, Peak const& probe) {
  Table table;
  table.setParameter(params);
  std::map<std::int64_t, Candidate const*> byId;
  for (auto const& c : candidates) {
    TimsCluster cluster = clusterOf(c.peaks);
    byId[cluster.id] = &c;
    table.insert(std::move(cluster));
  }
  table.insert(probe);
  std::string found = "none";
  table.forEachOpenCluster([&](TimsCluster const& c) {
    auto const it = byId.find(c.id);
    if (it == byId.end()) found = "new";
    else if (c.peaks.size() == it->second->peaks.size() + 1) found = it->second->label;
  });
  return found;
}

struct Case {
  char const* what;
  std::function<void(ClusteringParameters&)> configure;
  std::vector<Candidate> candidates;
  Peak probe;
  std::string expected;
};

void runCases(std::vector<Case> const& cases) {
  for (auto const& c : cases) {
    ClusteringParameters params = quarterTolerance();
    if (c.configure) c.configure(params);
    EXPECT_EQ(joinedBy(params, c.candidates, c.probe), c.expected) << c.what;
  }
}

auto selection(std::int32_t type) {
  return [type](ClusteringParameters& p) { p.selectionType = static_cast<ClusterSelectionType>(type); };
}

TEST(OpenClusterTable, WindowsAdmitOrRejectCandidates) {
  auto const windowMode = [](std::int32_t mode, double mzDistance) {
    return [=](ClusteringParameters& p) {
      p.windowMode = mode;
      p.mzDistance = mzDistance;
    };
  };
  // Limits [100, 100.125] (two equal peaks: mean -/+ 2 sd is clipped to them), centroid 100.0625.
  Candidate const wide{"A", {at(100.0), at(100.125)}};
  runCases({
      {"centroid window: inside", nullptr, {{"A", {at(100.0)}}}, at(100.125), "A"},
      {"centroid window: the edge is excluded", nullptr, {{"A", {at(100.0)}}}, at(100.25), "new"},
      {"centroid window admits beyond the limits", windowMode(0, 0.0625), {wide}, at(100.25), "A"},
      {"limits window 2: up to the limit plus mzDistance, inclusive", windowMode(2, 0.0625), {wide}, at(100.1875), "A"},
      {"limits window 2: beyond it", windowMode(2, 0.0625), {wide}, at(100.25), "new"},
      {"limits window 4: beyond it", windowMode(4, 0.0625), {wide}, at(100.25), "new"},
      {"limits window 4: below the lower limit minus mzDistance", windowMode(4, 0.0625), {wide}, at(99.875), "new"},
      {"limits window: a centroid outside the searched bins is never met", windowMode(2, 10.0), {{"A", {at(100.0)}}},
       at(101.0), "new"},
      {"mobility limits window (mode 3), inclusive edge",
       [](ClusteringParameters& p) { p.mobilityDistance = 0.5; }, {{"A", {at(100.0)}}}, at(100.0, 10, 1.5), "A"},
      {"mobility limits window (mode 3), beyond", [](ClusteringParameters& p) { p.mobilityDistance = 0.5; },
       {{"A", {at(100.0)}}}, at(100.0, 10, 1.5625), "new"},
      {"mobility centroid window (mode 0), inside",
       [](ClusteringParameters& p) {
         p.mobilityCheckMode = 0;
         p.mobilityTolerance = 0.015625;
       },
       {{"A", {at(100.0)}}}, at(100.0, 10, 1.0078125), "A"},
      {"mobility centroid window (mode 0), the edge is excluded",
       [](ClusteringParameters& p) {
         p.mobilityCheckMode = 0;
         p.mobilityTolerance = 0.0078125;
       },
       {{"A", {at(100.0)}}}, at(100.0, 10, 1.0078125), "new"},
      {"window mode 4 uses the mobility limits window whatever the check mode",
       [](ClusteringParameters& p) {
         p.windowMode = 4;
         p.mzDistance = 0.0625;
         p.mobilityCheckMode = 0;
         p.mobilityDistance = 0.5;
       },
       {{"A", {at(100.0)}}}, at(100.0, 10, 1.25), "A"},
  });
}

TEST(OpenClusterTable, SelectionRulesAndTheirTies) {
  // Two single peaks of equal intensity, one bin apart: 100.125 (bin 399) and 100.3125 (bin 400).
  Candidate const lowBin{"low", {at(100.125)}};
  Candidate const highBin{"high", {at(100.3125)}};
  // A sums more, B peaks higher and has the higher mean.
  Candidate const sumsMore{"A", {at(100.0625, 8), at(100.0625, 8)}};
  Candidate const peaksHigher{"B", {at(100.125, 12)}};
  // Equal distance 0.0625 to a probe at 100.0, in bins 398 and 399.
  Candidate const below{"below", {at(99.9375)}};
  Candidate const above{"above", {at(100.0625)}};
  // Identical clusters in one bin.
  Candidate const older{"older", {at(100.0625)}};
  Candidate const newer{"newer", {at(100.0625)}};
  std::vector<Peak> large;
  for (std::uint64_t i = 0; i < 12; ++i) large.push_back(at(100.0, 10.0, 1.0, i % 3));

  runCases({
      {"2: the lower bin is visited first and wins a tie", selection(2), {highBin, lowBin}, at(100.2), "low"},
      {"2: inside a bin the newest entry is visited first and wins a tie", selection(2), {older, newer}, at(100.1),
       "newer"},
      {"2: the largest sum wins", selection(2), {sumsMore, peaksHigher}, at(100.1), "A"},
      {"1: the largest peak wins", selection(1), {sumsMore, peaksHigher}, at(100.1), "B"},
      {"14: the largest mean intensity wins", selection(14), {sumsMore, peaksHigher}, at(100.1), "B"},
      {"8: the nearest centroid wins", selection(8), {below, {"near", {at(100.03125)}}}, at(100.0), "near"},
      {"8: on equal distance the last visited wins", selection(8), {above, below}, at(100.0), "above"},
      {"8: on equal distance the last visited wins, one bin", selection(8), {older, newer}, at(100.0), "older"},
      {"3: on an equal score the first visited wins", selection(3), {older, newer}, at(100.0), "newer"},
      {"7: a peak inside the limits has distance 0",
       selection(7), {{"inside", {at(99.75), at(100.125)}}, above}, at(100.0), "inside"},
      {"0: the centroid nearest the tolerance value wins, whatever the peak", selection(0), {above, below},
       at(100.05), "below"},
      {"5: the nearer of two clusters wins over a stronger one four sigmas away", selection(5),
       {{"near", {at(100.0, 10)}}, {"strong", {at(100.02, 1000)}}}, at(100.0), "near"},
      {"5: a stronger cluster two sigmas away wins", selection(5),
       {{"near", {at(100.0, 10)}}, {"strong", {at(100.01, 1000)}}}, at(100.0), "strong"},
      {"5: a density that underflows to 0 is never taken",
       [](ClusteringParameters& p) {
         p.selectionType = MaxMzDensity;
         p.mzSigma = 0.001;
       },
       {{"far", {at(100.1)}}}, at(100.0), "new"},
      {"5: equal m/z densities: the first visited wins", selection(5),
       {{"off", {at(100.0, 10, 1.0)}}, {"on", {at(100.0, 10, 1.05)}}}, at(100.0), "on"},
      {"4: the mobility density decides", selection(4), {{"on", {at(100.0, 10, 1.0)}}, {"off", {at(100.0, 10, 1.05)}}},
       at(100.0), "on"},
      {"6: a large cluster's density score beats a small one's peak", selection(6),
       {{"large", large}, {"small", {at(100.0625, 50)}}}, at(100.01), "large"},
      {"6: a small cluster's peak beats a large one's faint density", selection(6),
       {{"large", large}, {"small", {at(100.0625, 50)}}}, at(100.02), "small"},
      {"9: inside the limits wins when visited last", selection(9),
       {{"inside", {at(99.875, 10, 0.9), at(100.125, 10, 1.1)}}, {"near", {at(100.0625)}}}, at(100.0), "inside"},
      {"9: a later candidate outside replaces it (the bests stay untouched)", selection(9),
       {{"near", {at(100.0625)}}, {"inside", {at(99.875, 10, 0.9), at(100.125, 10, 1.1)}}}, at(100.0), "near"},
      {"9: outside all limits the nearest in both m/z and mobility wins", selection(9),
       {{"nearer", {at(100.0625, 10, 1.0)}}, {"farther", {at(100.125, 10, 1.0)}}}, at(100.03125), "nearer"},
      {"10: the smallest normalised centroid distance wins", selection(10),
       {{"single", {at(100.0625)}}, {"spread", {at(99.9, 10, 1.0, 0), at(100.1, 10, 1.0, 1)}}},
       at(100.05, 10, 1.0, 2), "single"},
      {"12: the peak-height term prefers the cluster whose maxI is nearer 1", selection(12),
       {{"one", {at(100.0625, 1)}}, {"two", {at(100.0625, 2)}}}, at(100.0625), "one"},
      {"11: the density term prefers the cluster whose maxI matches the densities", selection(11),
       {{"strong", {at(100.0625, 400)}}, {"weak", {at(100.0625, 10)}}}, at(100.0625), "strong"},
  });
}

TEST(OpenClusterTable, InfeasibleSelectionTypeFailsOnlyWhenACandidateIsAdmitted) {
  for (std::int32_t const type : {13, 15, -1}) {
    ClusteringParameters params = quarterTolerance();
    params.selectionType = static_cast<ClusterSelectionType>(type);
    Table table;
    table.setParameter(params);
    ScopedLog log(table.logger(), Level::TRACE);
    table.insert(at(100.0));                      // empty table: opens a cluster
    table.insert(at(100.25));                     // met but outside the centroid window: opens another
    EXPECT_EQ(table.size(), 2u) << type;
    EXPECT_TRUE(log.messages().empty()) << type;
    EXPECT_THROW(
        {
          try {
            table.insert(at(100.0625));
          } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "TimsUniqueTable::insert(): infeasible ClusterSelectionType");
            throw;
          }
        },
        std::runtime_error)
        << type;
    EXPECT_THAT(log.messages(), testing::ElementsAre("ERROR TimsUniqueTable::insert(): infeasible ClusterSelectionType"));
    EXPECT_EQ(table.size(), 2u);
  }
}

TEST(OpenClusterTable, InvalidDensityWidthFailsAndLeavesTheTableUnchanged) {
  ClusteringParameters params = quarterTolerance();
  params.selectionType = MaxMzDensity;
  params.mzSigma = 0.0;
  Table table;
  table.setParameter(params);
  table.insert(at(100.0));
  EXPECT_THROW(table.insert(at(100.0625)), std::domain_error);
  std::size_t peaks = 0;
  table.forEachOpenCluster([&](TimsCluster const& c) { peaks += c.peaks.size(); });
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(peaks, 1u);
}

TEST(OpenClusterTable, FirstPeakOpensAClusterOfItsOwn) {
  Table table;
  table.insert(Peak{4, 0.9, 612.25, 30.0});
  ASSERT_EQ(table.size(), 1u);
  table.forEachOpenCluster([](TimsCluster const& c) {
    EXPECT_EQ(c.peaks.size(), 1u);
    EXPECT_EQ(c.mzMin, 612.25);
    EXPECT_EQ(c.mzMax, 612.25);
    EXPECT_EQ(c.rtMin, 4.0);
    EXPECT_EQ(c.rtMax, 4.0);
  });
}

TEST(OpenClusterTable, DefaultWindowJoinsWithinTheToleranceOnly) {
  Table table;  // defaults: tolerance 0.03, mobility limits widened by 2.0
  table.insert(at(500.0, 10, 1.0));
  table.insert(at(500.02, 10, 2.5));  // joins: 0.02 away, mobility within 1.0 +/- 2.0
  table.insert(at(500.05, 10, 1.0));  // 0.04 from the new centroid 500.01: a cluster of its own
  EXPECT_EQ(table.size(), 2u);
}

TEST(OpenClusterTable, PpmToleranceIsAWindowAtThePeaksMz) {
  // 10 ppm: the window is 0.002 at m/z 200, 0.01 at 1000 and 0.03 at 3000, while the bins stay
  // 0.01 wide; at 3000 the window reaches three bins on each side.
  auto const ppm = [](double tolerance) {
    return [=](ClusteringParameters& p) {
      p.mzTolerance = tolerance;
      p.mzToleranceInPpm = true;
    };
  };
  runCases({
      {"m/z 200: 7.5 ppm away joins", ppm(10), {{"A", {at(200.0)}}}, at(200.0015), "A"},
      {"m/z 200: 12.5 ppm away does not", ppm(10), {{"A", {at(200.0)}}}, at(200.0025), "new"},
      {"m/z 1000: 9.5 ppm away joins", ppm(10), {{"A", {at(1000.0)}}}, at(1000.0095), "A"},
      {"m/z 1000: 10.5 ppm away does not", ppm(10), {{"A", {at(1000.0)}}}, at(1000.0105), "new"},
      {"m/z 3000: 9.5 ppm above, three bins up", ppm(10), {{"A", {at(3000.0)}}}, at(3000.0285), "A"},
      {"m/z 3000: 9.5 ppm below, three bins down", ppm(10), {{"A", {at(3000.0285)}}}, at(3000.0), "A"},
      {"m/z 3000: 10.5 ppm away does not", ppm(10), {{"A", {at(3000.0)}}}, at(3000.0315), "new"},
      {"m/z 50000, 2 ppm: window 0.1, bins 0.002", ppm(2), {{"A", {at(50000.0)}}}, at(50000.095), "A"},
      {"Da stays absolute: 0.25 at m/z 3000", nullptr, {{"A", {at(3000.0)}}}, at(3000.2), "A"},
  });
}

TEST(OpenClusterTable, AClusterMovedToAnotherBinBecomesItsNewestEntry) {
  // "resident" (100.3125, bin 400, sum 40) is older than "moving" (100.125, bin 399). A peak
  // only "moving" admits (by mobility) moves its centroid into bin 400 and equals the sums.
  // A probe both admit then meets "moving" first in bin 400 and, on the tie, goes to it.
  ClusteringParameters params = quarterTolerance();
  params.mobilityCheckMode = 0;
  params.mobilityTolerance = 0.375;
  Table table;
  table.setParameter(params);
  TimsCluster resident = clusterOf({at(100.3125, 40, 1.0)});
  TimsCluster moving = clusterOf({at(100.125, 10, 1.5)});
  std::int64_t const residentId = resident.id;
  std::int64_t const movingId = moving.id;
  table.insert(std::move(resident));
  table.insert(std::move(moving));
  table.insert(at(100.3125, 30, 1.5));  // centroid 100.265625, sum 40
  table.insert(at(100.3, 10, 1.25));
  std::map<std::int64_t, std::size_t> sizes;
  table.forEachOpenCluster([&](TimsCluster const& c) { sizes[c.id] = c.peaks.size(); });
  EXPECT_EQ(sizes[movingId], 3u);
  EXPECT_EQ(sizes[residentId], 1u);
}

TEST(OpenClusterTable, MzBelowTheToleranceFallsIntoBinZero) {
  // Bin numbers of m/z values below the tolerance (and of negative or huge ones) are clamped
  // instead of converting negative or out-of-range values to unsigned.
  Table table;
  table.insert(at(0.01));
  table.insert(at(0.02));   // bin 0 as well: joins
  table.insert(at(-5.0));   // far away: a cluster of its own
  table.insert(at(1e300));  // beyond every bin number
  table.insert(at(1e300));
  EXPECT_EQ(table.size(), 3u);
}

TEST(OpenClusterTable, FinishClosesBehindTheDistanceAndHandsOverLargeLongClusters) {
  ClusteringParameters params;
  params.minClusterSize = 3;
  params.minClusterLength = 2;
  params.rtDistanceInFrames = 2;
  Table table;
  table.setParameter(params);
  struct Spec {
    char const* label;
    double mz;
    std::vector<std::uint64_t> frames;
  };
  // rtMax 7 or less closes at rtIndex 10, 8 or more stays.
  Spec const specs[] = {
      {"long7", 300.0, {5, 6, 7}},     // closed, handed over
      {"short7", 310.0, {7, 7, 7}},    // closed, one frame: discarded
      {"small6", 320.0, {5, 6}},       // closed, two peaks: discarded
      {"long4", 330.0, {2, 3, 4, 4}},  // closed, handed over (before long7: smaller rtMax)
      {"open8", 340.0, {6, 7, 8}},     // stays open
      {"open9", 350.0, {9, 9, 9}},     // stays open
  };
  std::map<std::int64_t, std::string> labels;
  for (auto const& spec : specs) {
    std::vector<Peak> peaks;
    for (auto f : spec.frames) peaks.push_back(at(spec.mz, 10, 1.0, f));
    TimsCluster c = clusterOf(peaks);
    labels[c.id] = spec.label;
    table.insert(std::move(c));
  }
  ScopedLog log(table.logger(), Level::TRACE);
  std::vector<TimsCluster> out;
  table.finish(out, 10.0);
  std::vector<std::string> handed;
  for (auto const& c : out) handed.push_back(labels[c.id]);
  EXPECT_EQ(handed, (std::vector<std::string>{"long4", "long7"}));
  EXPECT_EQ(table.totalNbrClosed(), 2u);
  EXPECT_EQ(table.size(), 2u);
  auto const lines = log.messages();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], testing::StartsWith("TRACE Closing cluster { id=" + std::to_string(out[0].id)));
  EXPECT_EQ(lines[2], "TRACE TimsUniqueTable::finish(): rtIndex=10, closed 2 clusters.");

  // A closed cluster left its bin: a peak at its m/z opens a new cluster.
  table.insert(at(300.0, 10, 1.0, 10));
  EXPECT_EQ(table.size(), 3u);

  // Closing everything logs no summary line.
  log.clear();
  table.finish(out, 100.0);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.totalNbrClosed(), 3u);  // open8; open9 spans one frame, the new one one peak
  EXPECT_TRUE(log.messagesWith("TimsUniqueTable::finish()").empty());

  table.clear();
  EXPECT_EQ(table.totalNbrClosed(), 0u);
  EXPECT_EQ(table.parameters().minClusterLength, 2u);  // parameters stay
}

TEST(OpenClusterTable, AFrameBuildsOnlyTheSlotsThatItsNewClustersTake) {
  // Every peak of a frame may open a cluster, so the frame reserves a slot per peak; here 4
  // tasks of 2000 peaks each open one cluster at their own m/z. Only those 4 slots are built,
  // and the next frame's new clusters take the slots freed last before new ones.
  ClusteringParameters params = quarterTolerance();
  params.rtDistanceInFrames = 0;
  Table table;
  table.setParameter(params);
  auto insertFrame = [&table](std::uint64_t frame, double mzBase) {
    std::vector<Peak> peaks;
    std::vector<std::size_t> bounds{0};
    for (int t = 0; t < 4; ++t) {
      for (int k = 0; k < 2000; ++k) peaks.push_back(at(mzBase + 10.0 * t, 10.0 + k % 3, 1.0, frame));
      bounds.push_back(peaks.size());
    }
    std::vector<std::uint32_t> serial(peaks.size());
    for (std::size_t i = 0; i < serial.size(); ++i) serial[i] = static_cast<std::uint32_t>(i);
    table.insertFrame(peaks, serial, bounds, 4 * static_cast<std::size_t>(mzBase + 40.0) + 2);
  };
  insertFrame(0, 100.0);
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.builtSlots(), 4u);
  std::vector<TimsCluster> closed;
  table.finish(closed, 5.0);
  EXPECT_EQ(table.size(), 0u);
  insertFrame(6, 500.0);
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.builtSlots(), 4u);
  std::size_t peaks = 0;
  table.forEachOpenCluster([&peaks](TimsCluster const& c) { peaks += c.peaks.size(); });
  EXPECT_EQ(peaks, 8000u);
}

TEST(OpenClusterTable, DuplicateIdIsLoggedAndDropped) {
  Table table;
  TimsCluster first = clusterOf({at(400.0), at(400.01)});
  TimsCluster twin(std::move(first));  // a move keeps the id: two records now carry it
  std::int64_t const id = twin.id;
  first.peaks = {at(700.0)};            // NOLINT(bugprone-use-after-move)
  first.recomputeStatistics();
  table.insert(std::move(twin));
  ScopedLog log(table.logger(), Level::TRACE);
  table.insert(std::move(first));
  EXPECT_THAT(log.messages(), testing::ElementsAre("ERROR Duplicate ID detected! " + std::to_string(id)));
  ASSERT_EQ(table.size(), 1u);
  table.forEachOpenCluster([](TimsCluster const& c) { EXPECT_EQ(c.peaks.size(), 2u); });

  // Once the first one closed, the id may come back.
  std::vector<TimsCluster> out;
  table.finish(out, 100.0);
  TimsCluster again = clusterOf({at(700.0)});
  again.id = id;
  table.insert(std::move(again));
  EXPECT_EQ(table.size(), 1u);
}

TEST(OpenClusterTable, ShiftedIdsMoveTheOpenClustersFromTheGivenIdOnWithTheirDuplicateCheck) {
  constexpr std::int64_t from = 1'000'000'000;
  constexpr std::int64_t by = 5;
  Table table;
  TimsCluster below = clusterOf({at(300.0)});
  below.id = from - 1;
  TimsCluster first = clusterOf({at(500.0)});
  first.id = from;
  TimsCluster later = clusterOf({at(600.0)});
  later.id = from + 7;
  for (TimsCluster* c : {&below, &first, &later}) table.insert(std::move(*c));
  table.insert(at(700.0));  // a cluster of the table's own, its id drawn from the counter (below `from`)
  std::set<std::int64_t> before;
  table.forEachOpenCluster([&before](TimsCluster const& c) { before.insert(c.id); });

  table.shiftIds(from, by);
  std::set<std::int64_t> after;
  table.forEachOpenCluster([&after](TimsCluster const& c) { after.insert(c.id); });
  std::set<std::int64_t> expected;
  for (std::int64_t const id : before) expected.insert(id >= from ? id + by : id);
  EXPECT_EQ(after, expected);
  ASSERT_EQ(after.count(from + by), 1u);
  ASSERT_EQ(after.count(from - 1), 1u);

  // The duplicate check knows the new ids: the old one is free, the new one taken.
  ScopedLog log(table.logger(), Level::TRACE);
  TimsCluster oldId = clusterOf({at(900.0)});
  oldId.id = from;
  table.insert(std::move(oldId));
  EXPECT_TRUE(log.messages().empty());
  TimsCluster newId = clusterOf({at(950.0)});
  newId.id = from + 7 + by;
  table.insert(std::move(newId));
  EXPECT_THAT(log.messages(), testing::ElementsAre("ERROR Duplicate ID detected! " + std::to_string(from + 7 + by)));
  EXPECT_EQ(table.size(), 5u);
}

TEST(OpenClusterTable, ShiftedIdsReachEveryOpenClusterOfALargeTableOnAPool) {
  // Enough clusters that the shift is split over the threads of the pool.
  constexpr std::size_t clusters = 40'000;
  tbb::task_arena arena(8);
  arena.execute([&] {
    Table table;
    // Peaks 1 apart in m/z: each one opens a cluster of its own.
    for (std::size_t i = 0; i < clusters; ++i) table.insert(at(100.0 + static_cast<double>(i)));
    ASSERT_EQ(table.size(), clusters);
    std::vector<std::int64_t> before;
    table.forEachOpenCluster([&before](TimsCluster const& c) { before.push_back(c.id); });
    std::int64_t const from = before[clusters / 2];
    constexpr std::int64_t by = 3;
    table.shiftIds(from, by);
    std::vector<std::int64_t> after;
    table.forEachOpenCluster([&after](TimsCluster const& c) { after.push_back(c.id); });
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
      ASSERT_EQ(after[i], before[i] >= from ? before[i] + by : before[i]) << "slot " << i;
  });
}

TEST(OpenClusterTable, StatisticsListTheOccupiedBins) {
  Table table;
  table.setParameter(quarterTolerance());
  table.insert(at(100.0, 10, 1.0));   // bin 399
  table.insert(at(100.0, 10, 9.0));   // bin 399, too far in mobility: its own cluster
  table.insert(at(200.0));            // bin 799
  ScopedLog log(table.statisticsLogger(), Level::INFO);
  table.getStatistics();
  auto const lines = log.messages();
  EXPECT_THAT(lines, testing::Contains("INFO bucket #399 has 2 elements."));
  EXPECT_THAT(lines, testing::Contains("INFO bucket #799 has 1 elements."));
  EXPECT_THAT(lines, testing::Contains("INFO max bucket size: 2"));
  EXPECT_THAT(lines[0], testing::StartsWith("INFO mymap has "));
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
