// The plotting entries without backend, and the comparison of two deisotoping results at its
// bounds: similarity, member overlap, the grouping into plot groups by level and what the
// comparison and the plot of all clusters log.
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/plotting/plot_data.hpp>
#include <cluster-deisotoping/plotting/plot_entries.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;

/// A record of charge `charge` at m/z `mz` and retention time `rt` whose members are (cluster
/// index, intensity) pairs.
IsotopeClusterToPlot record(double mz, double rt, std::vector<std::pair<std::uint64_t, double>> members,
                            std::int32_t charge = 2) {
  // The retention time goes into both the record and its connected clusters, the charge only into
  // the latter. Members keep their order and may repeat an index, which the overlap test relies
  // on.
  IsotopeClusterToPlot r;
  r.m_mz = mz;
  r.m_rt = rt;
  r.m_connected.m_charge = charge;
  r.m_connected.m_rt = rt;
  for (auto const& [id, intensity] : members) {
    ClusterToPlot c;
    c.m_clusterId = id;
    c.m_intensity = intensity;
    r.m_connected.m_clusters.push_back(c);
  }
  return r;
}

/// The messages of the recorded log lines: without the line's prefix up to the logger's name and
/// without the line end the sink adds.
std::vector<std::string> messages(test::RecordingLogger const& log) {
  // Cuts each line after the logger's name; a line without the marker is kept whole. Just one line
  // end is removed, so a message that itself ends in a newline still shows it.
  std::string const marker = "test.deisotoping.input: ";
  std::vector<std::string> out;
  for (std::string line : log.lines()) {
    std::size_t const at = line.find(marker);
    if (at != std::string::npos) line.erase(0, at + marker.size());
    if (!line.empty() && line.back() == '\n') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The notice is guarded by state that lasts for the whole process, so this test cannot assume it
// runs first. It reads the flag before capturing and expects the notice only if it was still
// unwritten.
TEST(PlotComparison, ThePlottingEntriesWriteTheirNoticeOncePerProcess) {
  bool const before = plottingNoticeWritten();
  ::testing::internal::CaptureStderr();
  // Eight calls through four different entries must give a single notice, so the entries share one
  // flag.
  for (int round = 0; round < 2; ++round) {
    plotPeakClusters(nullptr, BgBox2D{}, "clusters");
    plotConnectedClusters(nullptr, ConnectedClustersToPlot{}, "x", true);
    plotIsotopeCluster(nullptr, IsotopeClusterToPlot{}, "cluster_", std::nullopt, false);
    plotMultipleClusters(nullptr, PlotGroup{});
  }
  std::string const err = ::testing::internal::GetCapturedStderr();
  std::string const notice = "define PYTHON_ENABLED must be set to enable python plots\n";
  EXPECT_EQ(err, before ? "" : notice) << "another test of this process may have written it first";
  EXPECT_TRUE(plottingNoticeWritten());
  ::testing::internal::CaptureStderr();
  // By now the notice has certainly been written, so this call must stay silent whichever test ran
  // first.
  plotMultipleClusters(nullptr, PlotGroup{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(PlotComparison, SimilarityNeedsChargeMassRetentionTimeAndIntensityToAgree) {
  DeisotopingParameters ppm;
  ppm.massToleranceUnit = MassToleranceUnit::ppm;
  ppm.massTolerance = 10.0;
  DeisotopingParameters da;
  da.massToleranceUnit = MassToleranceUnit::Da;
  da.massTolerance = 0.01;
  // Copied from `da`, so the points case has the same 0.01 tolerance and differs in the unit
  // alone.
  DeisotopingParameters points = da;
  points.massToleranceUnit = MassToleranceUnit::points;

  // Holds the parameters by reference, so the parameter objects must outlive the list of cases.
  struct Case {
    char const* name;
    IsotopeClusterToPlot a, b;
    DeisotopingParameters const& params;
    bool similar;
  };
  // One member with index 0 carries the whole intensity, so the record's intensity sum equals the
  // argument. Each case then changes one property against the defaults.
  auto const base = [](double mz = 1000.0, double rt = 100.0, double intensity = 10.0, std::int32_t z = 2) {
    return record(mz, rt, {{0, intensity}}, z);
  };
  // At m/z 1000 a tolerance of 10 ppm is 0.01, so 1000.009 agrees and 1000.011 does not; at 2000
  // it is 0.02 and a difference of 0.019 agrees. The other limits are inclusive: a retention-time
  // gap of exactly 6 and sums of 10 and 13 pass, while 6 + 1e-9 and 13.1 fail. Two zero sums count
  // as equal although their ratio is undefined; a single zero does not.
  std::vector<Case> const cases = {
      {"the same", base(), base(), ppm, true},
      {"charges differ", base(), base(1000.0, 100.0, 10.0, 3), ppm, false},
      {"11 ppm apart", base(), base(1000.011), ppm, false},
      {"9 ppm apart", base(), base(1000.009), ppm, true},
      {"ppm of the first record's m/z", base(2000.0), base(2000.019), ppm, true},
      {"Da: within", base(), base(1000.009), da, true},
      {"Da: beyond", base(), base(1000.011), da, false},
      {"points count as absolute", base(), base(1000.011), points, false},
      {"retention times exactly 6 apart", base(), base(1000.0, 106.0), ppm, true},
      {"retention times more than 6 apart", base(), base(1000.0, 94.0 - 1e-9), ppm, false},
      {"intensity sums in the ratio 1.3", base(), base(1000.0, 100.0, 13.0), ppm, true},
      {"intensity sums beyond 1.3, either way", base(1000.0, 100.0, 13.1), base(), ppm, false},
      {"both sums zero", base(1000.0, 100.0, 0.0), base(1000.0, 100.0, 0.0), ppm, true},
      {"one sum zero", base(1000.0, 100.0, 0.0), base(), ppm, false},
  };
  for (Case const& c : cases) EXPECT_EQ(areClustersSimilar(c.a, c.b, c.params), c.similar) << c.name;
}

TEST(PlotComparison, OverlapIsTheSharedMemberIntensityAsAFractionOfEachSide) {
  double a = 0.0, b = 0.0;
  // A shared index contributes the smaller of its two intensities: index 2 gives min(30, 10) = 10
  // and index 3 gives min(60, 90) = 60. Index 1 exists on one side only and adds nothing. Both
  // sides sum to 100, so both fractions are 0.7.
  computeOverlap(record(500, 1, {{1, 10.0}, {2, 30.0}, {3, 60.0}}), record(500, 1, {{2, 10.0}, {3, 90.0}}), a, b);
  EXPECT_DOUBLE_EQ(a, (10.0 + 60.0) / 100.0);
  EXPECT_DOUBLE_EQ(b, (10.0 + 60.0) / 100.0);
  // Index 1 occurs twice in the second record and its later value 6 is used: min(10, 6) = 6. That
  // is 6/10 of the first side, but 6/20 of the second, whose sum includes the 4 as well.
  computeOverlap(record(500, 1, {{1, 10.0}}), record(500, 1, {{1, 4.0}, {1, 6.0}, {2, 10.0}}), a, b);
  EXPECT_DOUBLE_EQ(a, 0.6) << "of b's members with one index the last counts";
  EXPECT_DOUBLE_EQ(b, 0.3) << "but all count in b's sum";
  // With no members both fractions are 0/0, which is NaN and not 0; callers can rely only on
  // comparisons with it being false.
  computeOverlap(record(500, 1, {}), record(500, 1, {}), a, b);
  EXPECT_TRUE(std::isnan(a) && std::isnan(b));

  // Overlaps equal to the threshold are not enough; NaN exceeds nothing.
  std::vector<IsotopeClusterToPlot> const first = {record(500, 1, {{1, 5.0}, {2, 5.0}}), record(500, 1, {})};
  std::vector<IsotopeClusterToPlot> const second = {record(500, 1, {{1, 5.0}}), record(500, 1, {{1, 5.0}, {2, 1.0}})};
  OverlapLists ov1, ov2;
  // Each outer list has one entry per cluster of its own side, holding indices into the other
  // side. The first cluster shares 5 of its 10 with second[0], exactly 0.5 and so left out, and 5
  // + 1 = 6 with second[1], which is 0.6. Both second clusters are fully covered by it, so both
  // list index 0. The record without members ends up in no list.
  getPlotOverlaps(first, second, ov1, ov2, 0.5);
  EXPECT_EQ(ov1, (OverlapLists{{1}, {}})) << "0.5 to the first, 0.6 to the second";
  EXPECT_EQ(ov2, (OverlapLists{{0}, {0}}));
}

TEST(PlotComparison, GroupsTakeTheMostConnectedClustersFirstAndAClusterMayBelongToSeveral) {
  // x overlaps b (not c); b and c overlap x: the first pass makes (x; b), the second (c; x).
  IsotopeClusterToPlot const x = record(500, 1, {{1, 10.0}, {2, 10.0}, {3, 10.0}});
  IsotopeClusterToPlot const b = record(501, 1, {{1, 10.0}, {2, 10.0}});
  IsotopeClusterToPlot const c = record(502, 1, {{3, 10.0}});
  std::vector<IsotopeClusterToPlot> const first = {x}, second = {b, c};
  OverlapLists ov1, ov2;
  // x and b share 20, which is 20/30 of x and all of b. x and c share 10, only 10/30 of x but all
  // of c. The relation between x and c is therefore recorded on c's side alone.
  getPlotOverlaps(first, second, ov1, ov2, 0.5);
  ASSERT_EQ(ov1, (OverlapLists{{0}}));
  ASSERT_EQ(ov2, (OverlapLists{{0}, {0}}));
  // One flag per cluster of each side is needed, hence one and two entries. The group of x takes
  // in b, so b starts no group of its own; c is not in x's list, so it leads a second group and
  // pulls x in again.
  std::vector<PlotGroup> const groups = getPlotData(first, second, ov1, ov2, {false}, {false, false});
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].m_isotopeCluster, x);
  EXPECT_EQ(groups[0][0].m_label, "[1]");
  EXPECT_EQ(groups[0][0].m_color, "white");
  // Positions count from 1 within the group, and every entry carries the group's size.
  EXPECT_EQ(groups[0][0].m_position, 1);
  EXPECT_EQ(groups[0][0].m_count, 2);
  EXPECT_TRUE(groups[0][0].m_exclusive);
  EXPECT_EQ(groups[0][1].m_isotopeCluster, b);
  EXPECT_EQ(groups[0][1].m_label, "[2]");
  EXPECT_EQ(groups[0][1].m_color, "gray");
  EXPECT_EQ(groups[0][1].m_position, 2);
  EXPECT_TRUE(groups[0][1].m_exclusive) << "b overlaps only the main entry";
  ASSERT_EQ(groups[1].size(), 2u);
  EXPECT_EQ(groups[1][0].m_isotopeCluster, c);
  // Label and colour follow the result a cluster comes from, not its place in the group: c leads
  // here and is still "[2]" and gray.
  EXPECT_EQ(groups[1][0].m_label, "[2]");
  EXPECT_EQ(groups[1][0].m_color, "gray");
  EXPECT_EQ(groups[1][1].m_isotopeCluster, x);
  EXPECT_EQ(groups[1][1].m_label, "[1]");
  // Exclusive means that a partner overlaps nothing but the leading entry. x leads no group here
  // and its own list names b, so it is not exclusive.
  EXPECT_FALSE(groups[1][1].m_exclusive) << "x also overlaps b";

  // Two partners come before one: the level-2 group is made first although it comes later.
  IsotopeClusterToPlot const lone = record(600, 1, {{9, 1.0}});
  IsotopeClusterToPlot const big = record(700, 1, {{4, 10.0}, {5, 10.0}});
  std::vector<IsotopeClusterToPlot> const f2 = {lone, big};
  std::vector<IsotopeClusterToPlot> const s2 = {record(700, 1, {{4, 10.0}}), record(700, 1, {{5, 10.0}})};
  OverlapLists o1, o2;
  // Each partner shares 10 of the 20 in `big`, a fraction of 0.5. The threshold has to lie below
  // that, because at 0.5 the strict comparison would leave `big` without partners.
  getPlotOverlaps(f2, s2, o1, o2, 0.4);
  std::vector<PlotGroup> const ordered = getPlotData(f2, s2, o1, o2, {false, false}, {false, false});
  ASSERT_EQ(ordered.size(), 2u);
  // `big` has index 1 but two partners, so it is grouped before `lone`, which has none.
  EXPECT_EQ(ordered[0].front().m_isotopeCluster, big);
  EXPECT_EQ(ordered[0].size(), 3u);
  EXPECT_EQ(ordered[0][2].m_position, 3);
  EXPECT_EQ(ordered[0][2].m_count, 3);
  EXPECT_EQ(ordered[1].front().m_isotopeCluster, lone) << "level 0: a group of one";
  EXPECT_EQ(ordered[1].size(), 1u);
}

TEST(PlotComparison, GroupIntensityIsTheLargestSumOfAnExclusiveEntry) {
  PlotGroup group;
  // The sums are 10, 50 and 12. The 50 belongs to an entry that is not exclusive and is passed
  // over, so the result is 12 and not 50 or the total of 72.
  group.emplace_back(record(500, 1, {{1, 5.0}, {2, 5.0}}), 1, 3, "[1]", "white", true);
  group.emplace_back(record(500, 1, {{1, 50.0}}), 2, 3, "[2]", "gray", false);
  group.emplace_back(record(500, 1, {{1, 12.0}}), 3, 3, "[2]", "gray", true);
  EXPECT_EQ(getPlotDataIntensity(group), 12.0);
  EXPECT_EQ(getPlotDataIntensity(PlotGroup{}), 0.0);
  // With no exclusive entry left the result is 0, as for an empty group.
  group[0].m_exclusive = group[2].m_exclusive = false;
  EXPECT_EQ(getPlotDataIntensity(group), 0.0);
}

TEST(PlotComparison, TheComparisonLogsItsCountsAndPlotsTheGroups) {
  DeisotopingParameters params;
  std::vector<IsotopeClusterToPlot> const three = {record(500, 1, {{1, 1.0}}), record(600, 1, {{2, 3.0}}),
                                                   record(700, 1, {{3, 2.0}})};
  {
    // Every block uses a fresh recorder, so the lines of one run cannot satisfy the expectations
    // of the next.
    test::RecordingLogger log(Level::TRACE);
    plotDelta(nullptr, three, three, params, params, log.logger);
    EXPECT_EQ(messages(log), (std::vector<std::string>{"features in 1: 3", "features exclusively found in 1: 0",
                                                     "features in 2: 3", "features exclusively found in 2: 0"}))
        << "identical results: everything matched, nothing plotted";
  }
  {
    test::RecordingLogger log(Level::TRACE);
    // Nothing can match an empty result, so all three clusters remain and each forms a group of
    // its own. The group number in the log starts at 0, so the last line reads "plot 2 of 3".
    plotDelta(nullptr, {}, three, params, params, log.logger);
    EXPECT_EQ(messages(log), (std::vector<std::string>{"features in 1: 0", "features exclusively found in 1: 0",
                                                     "features in 2: 3", "features exclusively found in 2: 3",
                                                     "plot 0 of 3", "plot 1 of 3", "plot 2 of 3"}));
  }
  {
    // The same run as before with the recorder one level coarser.
    test::RecordingLogger log(Level::DEBUG);
    plotDelta(nullptr, {}, three, params, params, log.logger);
    EXPECT_TRUE(log.lines().empty()) << "all at TRACE";
  }
}

TEST(PlotComparison, AllClustersArePlottedInAFixedShuffledOrder) {
  EXPECT_TRUE(plotShuffleOrder(0).empty());
  EXPECT_EQ(plotShuffleOrder(1), (std::vector<std::size_t>{0}));
  std::vector<std::size_t> order = plotShuffleOrder(1000);
  // A second call repeats the order, so no generator state is carried over between calls.
  EXPECT_EQ(order, plotShuffleOrder(1000));
  // Sorted as a copy, because the unsorted order is still needed for the last comparison.
  std::vector<std::size_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::size_t> identity(1000);
  std::iota(identity.begin(), identity.end(), 0u);
  EXPECT_EQ(sorted, identity) << "a permutation";
  // Without this check a function returning 0, 1, 2, ... would pass as a shuffle.
  EXPECT_NE(order, identity);

  // These messages must already appear at INFO, unlike those of the comparison, which need TRACE.
  test::RecordingLogger log(Level::INFO);
  plotAllIsotopeClusters(nullptr, {}, log.logger);
  EXPECT_TRUE(log.lines().empty());
  plotAllIsotopeClusters(nullptr, {record(1, 1, {}), record(2, 1, {})}, log.logger);
  // The newline belongs to the message: the sink adds another one, and `messages` strips only
  // that. The count starts at 1 here.
  EXPECT_EQ(messages(log), (std::vector<std::string>{"plot cluster 1 of 2\n", "plot cluster 2 of 2\n"}));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
