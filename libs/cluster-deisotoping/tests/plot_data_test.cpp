// The comparison of two deisotoping results and the grouping of their clusters into plots.
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/plotting/plot_data.hpp>

#include "input_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::logging::Level;

/// A record of charge z at m/z and retention time, with members (id, intensity).
IsotopeClusterToPlot record(std::int32_t z, double mz, double rt, std::vector<std::pair<std::uint64_t, double>> const& members) {
  // Sets the retention time only on the connected clusters; the record's own `m_rt` keeps its
  // default. The retention-time cases below can therefore differ only through `m_connected.m_rt`.
  IsotopeClusterToPlot r;
  r.m_mz = mz;
  r.m_connected.m_charge = z;
  r.m_connected.m_rt = rt;
  for (auto const& [id, intensity] : members) {
    ClusterToPlot c;
    c.m_clusterId = id;
    c.m_intensity = intensity;
    r.m_connected.m_clusters.push_back(c);
  }
  return r;
}

TEST(PlotData, SimilarityBounds) {
  DeisotopingParameters ppm;
  ppm.massToleranceUnit = MassToleranceUnit::ppm;
  ppm.massTolerance = 10.0;
  // The reference for the cases that follow: charge 2, m/z 1000, retention time 100 and an
  // intensity sum of 100. Each changes one of these.
  auto const base = record(2, 1000.0, 100.0, {{1, 100.0}});
  // 10 ppm of 1000 is 0.01, so a shift of 0.009 agrees and one of 0.011 does not.
  EXPECT_TRUE(areClustersSimilar(base, record(2, 1000.009, 100.0, {{1, 100.0}}), ppm));
  EXPECT_FALSE(areClustersSimilar(base, record(2, 1000.011, 100.0, {{1, 100.0}}), ppm));
  EXPECT_FALSE(areClustersSimilar(base, record(3, 1000.0, 100.0, {{1, 100.0}}), ppm));
  // A gap of 6 still agrees, 6.5 no longer does.
  EXPECT_TRUE(areClustersSimilar(base, record(2, 1000.0, 106.0, {{1, 100.0}}), ppm));
  EXPECT_FALSE(areClustersSimilar(base, record(2, 1000.0, 106.5, {{1, 100.0}}), ppm));
  // 130/100 is exactly the permitted ratio of 1.3; 131 exceeds it.
  EXPECT_TRUE(areClustersSimilar(base, record(2, 1000.0, 100.0, {{1, 130.0}}), ppm));
  EXPECT_FALSE(areClustersSimilar(base, record(2, 1000.0, 100.0, {{1, 131.0}}), ppm));
  // Records without members have intensity sums of zero on both sides, which counts as agreement
  // and must not end in a division by zero.
  EXPECT_TRUE(areClustersSimilar(record(2, 1000.0, 100.0, {}), record(2, 1000.0, 100.0, {}), ppm));
}

TEST(PlotData, OverlapsAreNotSymmetricAndAClusterMayJoinSeveralGroups) {
  // x overlaps b; b and c overlap x; x does not overlap c.
  std::vector<IsotopeClusterToPlot> const first{record(2, 500.0, 10.0, {{1, 100.0}, {2, 100.0}, {3, 10.0}})};
  std::vector<IsotopeClusterToPlot> const second{record(2, 500.0, 10.0, {{1, 100.0}, {2, 100.0}}),
                                                 record(2, 500.0, 10.0, {{3, 10.0}})};
  OverlapLists ov1, ov2;
  // The members of x sum to 210. It shares 200 with b, about 0.95 of x, and 10 with c, about 0.05
  // of x, yet both b and c are covered completely. Hence both list x, while x lists b alone.
  getPlotOverlaps(first, second, ov1, ov2, 0.5);
  EXPECT_EQ(ov1, (OverlapLists{{0}}));
  EXPECT_EQ(ov2, (OverlapLists{{0}, {0}}));
  // x leads the first group with b. c was not taken up there, so it leads the second one, where x
  // appears again as the partner.
  std::vector<PlotGroup> const groups = getPlotData(first, second, ov1, ov2, {false}, {false, false});
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].m_label, "[1]");
  EXPECT_EQ(groups[0][1].m_color, "gray");
  EXPECT_TRUE(groups[0][1].m_exclusive);  // b overlaps only x
  ASSERT_EQ(groups[1].size(), 2u);
  EXPECT_EQ(groups[1][0].m_label, "[2]");
  EXPECT_EQ(groups[1][0].m_color, "gray");
  // An entry can be exclusive in one group and not in another, so the flag belongs to the entry
  // and not to the cluster.
  EXPECT_FALSE(groups[1][1].m_exclusive);  // x also overlaps b
  EXPECT_EQ(groups[1][1].m_count, 2);
}

TEST(PlotData, DeltaCountsAndEmptyLists) {
  test::RecordingLogger log(Level::TRACE);
  std::vector<IsotopeClusterToPlot> const three{record(1, 500.0, 10.0, {{1, 1.0}}), record(1, 600.0, 10.0, {{2, 1.0}}),
                                                record(1, 700.0, 10.0, {{3, 1.0}})};
  // With an empty first result none of the three clusters finds a match, so all count as exclusive
  // to the second and are plotted.
  plotDelta(nullptr, {}, three, DeisotopingParameters{}, DeisotopingParameters{}, log.logger);
  std::string all;
  // The lines are joined and searched for fragments, so neither the logger's prefix nor the order
  // of the lines matters.
  for (auto const& line : log.lines()) all += line;
  for (char const* expected : {"features in 1: 0", "features exclusively found in 1: 0", "features in 2: 3",
                               "features exclusively found in 2: 3", "plot 2 of 3"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected;
  }
  // A second recorder keeps the plot lines of the first run out of the check that no plot was
  // made.
  test::RecordingLogger same(Level::TRACE);
  plotDelta(nullptr, three, three, DeisotopingParameters{}, DeisotopingParameters{}, same.logger);
  std::string sameText;
  for (auto const& line : same.lines()) sameText += line;
  EXPECT_NE(sameText.find("features exclusively found in 2: 0"), std::string::npos);
  // Plot numbers start at 0, so the absence of this fragment means that not even one group was
  // plotted.
  EXPECT_EQ(sameText.find("plot 0 of"), std::string::npos);
}

TEST(PlotData, TheShuffleIsAReproduciblePermutation) {
  // Covers the degenerate sizes as well. Sizes 0 and 1 have the identity as their only order and
  // size 2 has just one other, so the loop does not ask for a changed order.
  for (std::size_t n : {0u, 1u, 2u, 17u}) {
    std::vector<std::size_t> order = plotShuffleOrder(n);
    EXPECT_EQ(order, plotShuffleOrder(n));
    // Sorting in place is fine once the order has been compared with the second call. If the
    // result equals 0 to n - 1, no index is missing or repeated.
    std::sort(order.begin(), order.end());
    std::vector<std::size_t> identity(n);
    std::iota(identity.begin(), identity.end(), std::size_t{0});
    EXPECT_EQ(order, identity);
  }
  std::vector<std::size_t> identity(17);
  std::iota(identity.begin(), identity.end(), std::size_t{0});
  // Checked at 17 only, where an order that differs from the identity can be expected; as the
  // order is fixed for a given size, the outcome does not vary from run to run.
  EXPECT_NE(plotShuffleOrder(17), identity);
  test::RecordingLogger log(Level::INFO);
  // An empty list is accepted and leaves no line in the log.
  plotAllIsotopeClusters(nullptr, {}, log.logger);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
