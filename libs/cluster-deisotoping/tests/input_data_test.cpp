// The deisotoping input on the string path: construction from either clustering table, the
// converted tables, the ranking and quantiles, precursor windows and enforcement, the input hash.
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <math-base/hash_combine.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::LcmsPeak;
using test::messageOf;
using test::TimsPeak;
using Level = qarn::logging::Level;

// Shared settings of the tests below. Switching the raster clusters off sends the ion-mobility
// input down the string path too, so both cluster types are tested on the same footing.
ClusterProcessingParams stringParams() {
  ClusterProcessingParams params;
  params.timsRasterClusters = false;
  params.stringSplit.minClusterSize = 1000;  // no splitting
  return params;
}

/// Clusters of three samples at retention times 9, 10, 11 with the given apex (at 10) and m/z.
std::vector<LcmsPeak> lcmsCluster(float apex, double mz) { return test::lcmsTrace({apex / 2, apex, apex / 2}, mz, 9.0f); }

/// One frame per retention time 9, 10, 11 with one peak each.
std::vector<TimsPeak> timsCluster(float apex, double mz, float mobility) {
  // The middle peak is the apex: an apex of 10 gives intensities 5, 10, 5. The mobility is the
  // same in all three frames.
  return {{9, mobility, mz, apex / 2}, {10, mobility, mz, apex}, {11, mobility, mz, apex / 2}};
}

// Lists the apexes in cluster order, which follows the rows of the table, not in the order of the
// intensity ranking.
std::vector<float> apexIntensities(InputDataBase const& input) {
  std::vector<float> out;
  for (PeakCluster const* c : input.clusters) out.push_back(c->getApexIntensity());
  return out;
}

// --- construction -----------------------------------------------------------------------------

TEST(LcmsInputData, BuiltFromEitherTableButNotBoth) {
  // The empty middle row yields no cluster, so three rows become two clusters and the cluster
  // index no longer equals the row number: cluster 1 comes from row 2.
  LcmsInputClusterTable const table = test::lcmsTable({lcmsCluster(10, 400), {}, lcmsCluster(30, 500)});
  InputData<Cluster3D> const fromConst(&table, nullptr, stringParams(), nullptr);
  EXPECT_EQ(fromConst.size(), 2u);
  EXPECT_FALSE(fromConst.hasMobility());
  EXPECT_EQ(apexIntensities(fromConst), (std::vector<float>{10, 30}));
  ASSERT_TRUE(fromConst.getComponents());
  EXPECT_EQ(fromConst.getComponents()->size(), 2u);
  // On this path neither raw peaks nor a raster are kept, so users of the input must expect both
  // pointers to be unset.
  EXPECT_FALSE(fromConst.flatClusters);
  EXPECT_FALSE(fromConst.rasterContainer);
  EXPECT_EQ(table.getColumn<tags::Peaklist>()[0].size(), 3u);  // read only

  // Works on a copy because this construction empties its table, rows and peak lists alike, while
  // the table passed as const stays whole for the comparison.
  LcmsInputClusterTable consumable = table;
  InputData<Cluster3D> const fromNonConst(nullptr, &consumable, stringParams(), nullptr);
  EXPECT_EQ(apexIntensities(fromNonConst), apexIntensities(fromConst));
  EXPECT_EQ(consumable.size(), 0u);
  EXPECT_TRUE(consumable.getColumn<tags::Peaklist>().empty());

  LcmsInputClusterTable other = table;
  // The check comes before any row is consumed, so the caller's table survives the error with its
  // three rows.
  EXPECT_EQ(messageOf<std::logic_error>([&] { InputData<Cluster3D>(&table, &other, stringParams(), nullptr); }),
            "inputConst as well as inputNonConst valid");
  EXPECT_EQ(other.size(), 3u);  // untouched

  // Two null tables are a valid, empty input. The component table still exists, with no rows, and
  // the intensity limits and every quantile asked for here are 0 rather than a read from an empty
  // ranking.
  InputData<Cluster3D> const none(nullptr, nullptr, stringParams(), nullptr);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_TRUE(none.intensityOrder.empty());
  EXPECT_EQ(none.maxApexIntensity, 0.0f);
  EXPECT_EQ(none.minApexIntensity, 0.0f);
  ASSERT_TRUE(none.getComponents());
  EXPECT_TRUE(none.getComponents()->empty());
  for (float q : {0.0f, 0.5f, 1.0f, -1.0f}) EXPECT_EQ(none.getQuantileIntensity(q), 0.0f);
}

TEST(LcmsInputData, CancellationBeforeAndAfterTheClusters) {
  LcmsInputClusterTable const table = test::lcmsTable({lcmsCluster(10, 400), lcmsCluster(30, 500)});
  // Polls: one before the clusters, one per row, one after them.
  for (std::size_t running : {0u, 1u, 3u}) {
    // With two rows there are 1 + 2 + 1 = 4 polls. Allowing 0 stops before the clusters, 1 stops
    // at the first row and 3 stops after the last one. The poll that cancels is counted as well,
    // hence running + 1, and no poll may follow it.
    test::CountdownCallback const callback(running);
    EXPECT_THROW(InputData<Cluster3D>(&table, nullptr, stringParams(), &callback), CancelRequested) << running;
    EXPECT_EQ(callback.polls(), running + 1);
  }
  // Four allowed polls are just enough to complete, which shows that there is no fifth.
  test::CountdownCallback const enough(4);
  EXPECT_EQ(InputData<Cluster3D>(&table, nullptr, stringParams(), &enough).size(), 2u);
}

TEST(TimsInputData, StringPathWithAndWithoutRawPeaks) {
  TimsInputClusterTable const table =
      test::timsTable({timsCluster(10, 400, 0.8f), {}, timsCluster(30, 500, 0.9f)});
  // Records from INFO upwards; the test ends by checking that none of these constructions, not
  // even the refused one, wrote a line at that level.
  test::RecordingLogger quiet(Level::INFO);

  InputData<Cluster4D> const plain(&table, nullptr, stringParams(), false, nullptr, quiet.logger);
  EXPECT_TRUE(plain.hasMobility());
  EXPECT_EQ(apexIntensities(plain), (std::vector<float>{10, 30}));
  EXPECT_EQ(plain.getComponents()->size(), 2u);
  EXPECT_FALSE(plain.flatClusters);
  EXPECT_EQ(table.getColumn<tags::Peaklist>()[0].size(), 3u);

  TimsInputClusterTable consumable = table;
  // The fourth argument asks for raw peaks. They are stored per cluster and not per row, so the
  // empty row gets no record.
  InputData<Cluster4D> const kept(nullptr, &consumable, stringParams(), true, nullptr, quiet.logger);
  ASSERT_TRUE(kept.flatClusters);
  ASSERT_EQ(kept.flatClusters->size(), 2u);
  // Record 1 holds the three peaks of input row 2, so flat records and clusters share one index.
  EXPECT_EQ(kept.flatClusters->numPeaks(1), 3u);
  EXPECT_EQ(consumable.size(), 0u);

  TimsInputClusterTable other = table;
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              InputData<Cluster4D>(&table, &other, stringParams(), false, nullptr, quiet.logger);
            }),
            "inputConst as well as inputNonConst valid");

  EXPECT_TRUE(quiet.lines().empty());
}

TEST(TimsInputData, ComponentRowsFromTheClusterQueriesMatchTheBuildersRows) {
  // The rows that the raster form describes its clusters with, made here from string clusters,
  // whose queries answer from their own rows: the appended rows repeat them.
  TimsInputClusterTable const table = test::timsTable(
      {timsCluster(10, 400, 0.8f), {{1, 1.0f, 500.0, 10}, {1, 0.875f, 500.2, 30}, {2, 0.75f, 500.1, 40}}});
  test::RecordingLogger quiet(Level::INFO);
  InputData<Cluster4D> input(&table, nullptr, stringParams(), false, nullptr, quiet.logger);
  ASSERT_EQ(input.components->size(), 2u);
  // Appends one row per cluster and does not clear the table first, so two rows become four and
  // row i + 2 can be compared with row i. Calling it on a filled table doubles the rows.
  input.createComponents4d();
  ASSERT_EQ(input.components->size(), 4u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(input.components->getRow(i + 2), input.components->getRow(i)) << i;

  // LC-MS: nothing.
  LcmsInputClusterTable const lcTable = test::lcmsTable({lcmsCluster(10, 400)});
  InputData<Cluster3D> lcms(&lcTable, nullptr, stringParams(), nullptr);
  // Without mobility the call changes nothing: the single row from the construction stays the only
  // one.
  lcms.createComponents4d();
  EXPECT_EQ(lcms.components->size(), 1u);
}

TEST(TimsInputData, InputHashIsLoggedOnlyAtDebug) {
  TimsInputClusterTable const table = test::timsTable({timsCluster(10, 400, 0.8f), timsCluster(30, 500, 0.9f)});
  TimsInputClusterTable const second = test::timsTable({timsCluster(20, 450, 0.7f)});

  // Per row the peak count, then retention time, mobility, m/z and intensity of every peak.
  std::uint64_t expected = 0;
  for (auto const& cluster : {timsCluster(10, 400, 0.8f), timsCluster(30, 500, 0.9f)}) {
    // The three-peak count goes in first, then the values peak by peak. The combination depends on
    // the order, so swapping two fields here would give another hash.
    math::hashCombine(expected, std::uint64_t{3});
    for (TimsPeak const& p : cluster) {
      math::hashCombine(expected, p.rt);
      math::hashCombine(expected, p.mobility);
      math::hashCombine(expected, p.mz);
      math::hashCombine(expected, p.intensity);
    }
  }
  // One running value is carried from row to row, starting at 0, which is why a table without rows
  // hashes to 0.
  EXPECT_EQ(inputClustersHash(table), expected);
  EXPECT_EQ(inputClustersHash(TimsInputClusterTable()), 0u);

  test::RecordingLogger debug(Level::DEBUG);
  TimsInputClusterTable consumable = second;
  // Giving both tables makes the construction fail, but the hash line is written before that
  // check. This is how one log line can cover two tables.
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              InputData<Cluster4D>(&table, &consumable, stringParams(), false, nullptr, debug.logger);
            }),
            "inputConst as well as inputNonConst valid");
  // A single line shows that the construction stopped before it began to create cluster strings,
  // which would have added a line at TRACE.
  ASSERT_EQ(debug.lines().size(), 1u);
  // The hashes of both tables are added as unsigned 64-bit numbers, so an overflow wraps and is
  // well defined. The logged value does not depend on which table is the const one.
  std::uint64_t const sum = inputClustersHash(table) + inputClustersHash(second);  // wrapping
  EXPECT_NE(debug.lines()[0].find("input clusters hash: " + std::to_string(sum) + "\n"), std::string::npos)
      << debug.lines()[0];

  test::RecordingLogger trace(Level::TRACE);
  // At TRACE the DEBUG line appears too, and it comes first: the input is hashed before the
  // strings are made.
  InputData<Cluster4D> const built(&table, nullptr, stringParams(), false, nullptr, trace.logger);
  ASSERT_EQ(trace.lines().size(), 2u);
  EXPECT_NE(trace.lines()[0].find("input clusters hash: " + std::to_string(inputClustersHash(table))), std::string::npos);
  EXPECT_NE(trace.lines()[1].find("create cluster strings ..."), std::string::npos);

  test::RecordingLogger info(Level::INFO);
  InputData<Cluster4D> const silent(&table, nullptr, stringParams(), false, nullptr, info.logger);
  EXPECT_TRUE(info.lines().empty());
}

TEST(InputDataConversion, RowsAreRenumberedAndColumnsReordered) {
  TimsInputClusterTable tims = test::timsTable({timsCluster(10, 400, 0.8f), timsCluster(30, 500, 0.9f)});
  // This call must leave the source rows in place, since the same table is damaged and converted
  // again further down.
  TimsConvertedClusterTable const converted = InputData<Cluster4D>::convertClusterTable(tims);
  ASSERT_EQ(converted.size(), 2u);
  EXPECT_EQ(converted.getColumn<tags::ID>(), (std::vector<std::uint64_t>{0, 1}));  // the input says 100, 101
  EXPECT_EQ(converted.getColumn<tags::Peaklist>()[1], test::storeTable(timsCluster(30, 500, 0.9f)));

  LcmsInputClusterTable lcms = test::lcmsTable({lcmsCluster(10, 400)});
  // Passing the table as the second, non-const argument consumes it: the peak list arrives
  // unchanged in the result and the source ends with no rows.
  LcmsConvertedClusterTable const lc = InputData<Cluster3D>::convertClusterTable(nullptr, &lcms);
  EXPECT_EQ(lc.getColumn<tags::Peaklist>()[0], test::lcmsPeakList(lcmsCluster(10, 400)));
  EXPECT_EQ(lcms.size(), 0u);

  // A peak list whose columns were left unequal is refused.
  tims.getColumn<tags::Peaklist>()[0].getColumn<tags::MZ>().pop_back();
  // The m/z column now has two values against three in the other columns. The conversion throws
  // instead of cutting the longer columns, and as the table is passed as const it can still be
  // hashed afterwards.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { InputData<Cluster4D>::convertClusterTable(&tims, nullptr); }),
            "Columns all need to have the same length");
  // The hash reads such a table in bounds.
  EXPECT_NE(inputClustersHash(tims), 0u);
}

// --- ranking and quantiles --------------------------------------------------------------------

TEST(InputDataRanking, BiggestFirstWithTiesByClusterIndex) {
  LcmsInputClusterTable const table = test::lcmsTable(
      {lcmsCluster(3, 400), lcmsCluster(5, 410), lcmsCluster(3, 420), lcmsCluster(1, 430), lcmsCluster(5, 440)});
  InputData<Cluster3D> const input(&table, nullptr, stringParams(), nullptr);
  // The apexes are 3, 5, 3, 1, 5 in cluster order. The two fives come first as 1, 4, then the
  // threes as 0, 2, then the one as 3: equal apexes keep their index order, which makes the
  // ranking reproducible.
  EXPECT_EQ(input.intensityOrder, (std::vector<std::uint64_t>{1, 4, 0, 2, 3}));
  EXPECT_EQ(input.maxApexIntensity, 5.0f);
  EXPECT_EQ(input.minApexIntensity, 1.0f);

  // Enough clusters for an introsort to leave its insertion-sort range: ties still keep the
  // cluster index order.
  std::vector<std::vector<LcmsPeak>> many;
  // The apexes run 1, 2, 3, 1, 2, 3 and so on, which puts at least 21 clusters on each value. A
  // sort that does not settle ties would be likely to mix them.
  for (int i = 0; i < 64; ++i) many.push_back(lcmsCluster(float((i * 7) % 3 + 1), 400.0 + i));
  LcmsInputClusterTable const big = test::lcmsTable(many);
  InputData<Cluster3D> const ranked(&big, nullptr, stringParams(), nullptr);
  ASSERT_EQ(ranked.intensityOrder.size(), 64u);
  // Comparing neighbours is enough: if each pair is in order, by falling apex and then by rising
  // index, so is the whole ranking.
  for (std::size_t k = 1; k < 64; ++k) {
    float const before = ranked.clusters[ranked.intensityOrder[k - 1]]->getApexIntensity();
    float const here = ranked.clusters[ranked.intensityOrder[k]]->getApexIntensity();
    ASSERT_GE(before, here);
    if (before == here) {
      EXPECT_LT(ranked.intensityOrder[k - 1], ranked.intensityOrder[k]) << k;
    }
  }
}

TEST(InputDataRanking, QuantilesWithTheFractionClamped) {
  LcmsInputClusterTable const table =
      test::lcmsTable({lcmsCluster(3, 400), lcmsCluster(1, 410), lcmsCluster(4, 420), lcmsCluster(2, 430)});
  InputData<Cluster3D> const input(&table, nullptr, stringParams(), nullptr);
  float const nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float fraction;
    float apex;
  };
  // With apexes 1 to 4, the fractions 0, 0.25 and 0.5 pick the smallest, second and third value.
  // At 1 the result is the largest and must not step past it; 2 is treated the same way.
  Case const cases[] = {
      {0.0f, 1}, {0.25f, 2}, {0.5f, 3}, {1.0f, 4}, {2.0f, 4},
      // Below 0 the position would lie past the end of the ranking: clamped to the smallest.
      {-0.5f, 1}, {-1e30f, 1}, {-std::numeric_limits<float>::infinity(), 1}, {nan, 1},
  };
  // NaN counts as the lowest fraction. The clamp has to work on the floating-point value, because
  // converting NaN, an infinity or -1e30 to an integer position is undefined in C++.
  for (Case const& c : cases) EXPECT_EQ(input.getQuantileIntensity(c.fraction), c.apex) << c.fraction;

  // With one cluster the smallest and the largest are the same, so every fraction must give it,
  // however far outside 0 to 1.
  LcmsInputClusterTable const single = test::lcmsTable({lcmsCluster(7, 400)});
  InputData<Cluster3D> const one(&single, nullptr, stringParams(), nullptr);
  for (float q : {-1.0f, 0.0f, 0.3f, 0.5f, 0.99f, 1.0f, 5.0f}) EXPECT_EQ(one.getQuantileIntensity(q), 7.0f) << q;
}

// --- precursor windows and enforcement --------------------------------------------------------

PrecursorInfo precursor(double rt, double lower, double upper, std::optional<std::pair<double, double>> mobility = {}) {
  PrecursorInfo p;
  p.rt = rt;
  p.isolationWindowLower = lower;
  p.isolationWindowUpper = upper;
  // Without a mobility range quelfInfo stays unset, which the window code must tell apart from a
  // range that is present.
  if (mobility) {
    QuelfInfo q;
    q.mobilityWindowLower = mobility->first;
    q.mobilityWindowUpper = mobility->second;
    p.quelfInfo = q;
  }
  return p;
}

TEST(InputDataWindow, RetentionTimePointIsolationWindowAndQuelfMobility) {
  // This retention time has more digits than a float can hold, so the expected window shows the
  // rounding to single precision. Both ends round alike and the interval stays a single point.
  PrecursorInfo const withQuelf = precursor(100.123456789, 500.5, 501.5, std::pair(0.8, 0.9));
  PrecursorInfo const withoutQuelf = precursor(100.123456789, 500.5, 501.5);

  InputData<Cluster3D> const lcms(nullptr, nullptr, stringParams(), nullptr);
  // The precursor does carry a mobility range here, yet an input without mobility must ignore it;
  // a limit on a dimension the clusters lack could exclude them.
  Box3D const lc = lcms.getWindow(withQuelf, 0.05f);
  EXPECT_EQ(lc.rt, (ClosedInterval<float>{100.123456789f, 100.123456789f}));
  EXPECT_EQ(lc.mz, (ClosedInterval<double>{500.5, 501.5}));
  EXPECT_FALSE(lc.mobility.has_value());  // whatever the tolerance

  test::RecordingLogger quiet(Level::INFO);
  InputData<Cluster4D> const tims(nullptr, nullptr, stringParams(), false, nullptr, quiet.logger);
  Box3D const t = tims.getWindow(withQuelf, 0.05f);
  EXPECT_EQ(t.rt, lc.rt);
  EXPECT_EQ(t.mz, lc.mz);
  ASSERT_TRUE(t.mobility.has_value());
  EXPECT_EQ(t.mobility->lower, float(0.8) - 0.05f);  // converted first, widened in single precision
  EXPECT_EQ(t.mobility->upper, float(0.9) + 0.05f);
  // A missing mobility range means no limit on mobility, not an empty window.
  EXPECT_FALSE(tims.getWindow(withoutQuelf, 0.05f).mobility.has_value());
}

TEST(InputDataEnforcement, FlagsHitsAtOrAboveTheThresholdOfTheLargest) {
  LcmsInputClusterTable const table = test::lcmsTable({
      lcmsCluster(100, 500.2),               // 0: the largest at rt 10
      lcmsCluster(60, 500.4),                // 1: exactly 0.6 of it
      lcmsCluster(59, 500.6),                // 2: just below
      lcmsCluster(500, 600.0),               // 3: outside the isolation window
      test::lcmsTrace({0, 0, 0}, 700.5, 9),  // 4: a hit of intensity 0 in its own window
      test::lcmsTrace({0, 80, 0}, 800.5, 9), // 5: 0 at the retention time of its window
  });
  InputData<Cluster3D> input(&table, nullptr, stringParams(), nullptr);
  DeisotopingParameters params;
  // The largest hit of the first precursor has 100 at its retention time, so the limit is 0.6 *
  // 100 = 60. Cluster 1 with 60 is just included, cluster 2 with 59 is not.
  params.precursorAssignmentThreshold = 0.6;
  std::vector<PrecursorInfo> const precursors = {precursor(10.0, 500.0, 501.0), precursor(10.0, 700.0, 701.0),
                                                 precursor(9.0, 800.0, 801.0)};

  // Without the box index there are no hits.
  input.setEnforcementFlags(precursors, params);
  // The call before the index exists is harmless but has no effect, so a caller that gets the
  // order wrong sees no error, only missing flags.
  for (PeakCluster const* c : input.clusters) EXPECT_FALSE(c->enforce);

  // Has to come before the flags are set: the same call with the same precursors, which found
  // nothing above, now finds its hits.
  input.buildBoxTree(nullptr);
  input.setEnforcementFlags(precursors, params);
  std::vector<bool> flags;
  for (PeakCluster const* c : input.clusters) flags.push_back(c->enforce);
  // Clusters 4 and 5 are the only hits in their windows, yet stay unflagged because their
  // intensity is 0 there. For cluster 5 the value at retention time 9 counts, not its apex of 80
  // at 10. Comparing with the threshold alone would let them in, since 0 >= 0.6 * 0.
  EXPECT_EQ(flags, (std::vector<bool>{true, true, false, false, false, false}));

  // Flags are never cleared: a later precursor that selects others leaves them set.
  params.precursorAssignmentThreshold = 0.0;
  // The window from 500.5 to 500.7 contains only cluster 2. Clusters 0 and 1 lie outside it and
  // keep their flags from the earlier call, so results of several calls add up.
  input.setEnforcementFlags({precursor(10.0, 500.5, 500.7)}, params);
  flags.clear();
  for (PeakCluster const* c : input.clusters) flags.push_back(c->enforce);
  EXPECT_EQ(flags, (std::vector<bool>{true, true, true, false, false, false}));
}

TEST(InputDataEnforcement, QuelfMobilityWindowSelectsAmongCoelutingClusters) {
  TimsInputClusterTable const table =
      test::timsTable({timsCluster(100, 500.5, 0.75f), timsCluster(40, 500.5, 1.0f)});
  test::RecordingLogger quiet(Level::INFO);
  DeisotopingParameters params;
  params.precursorAssignmentThreshold = 0.6;
  params.mobilityTolerance_ = 0.05f;

  InputData<Cluster4D> input(&table, nullptr, stringParams(), false, nullptr, quiet.logger);
  input.buildBoxTree(nullptr);
  // The mobility window [0.9, 1.1] after widening holds only the smaller cluster.
  input.setEnforcementFlags({precursor(10.0, 500.0, 501.0, std::pair(0.95, 1.05))}, params);
  // Cluster 0 at mobility 0.75 is outside the widened window and so does not count as the largest
  // hit either. The limit becomes 0.6 * 40 = 24, which cluster 1 passes with 40.
  EXPECT_FALSE(input.clusters[0]->enforce);
  EXPECT_TRUE(input.clusters[1]->enforce);

  // Without QUELF information both are hits and only the larger passes the threshold.
  InputData<Cluster4D> open(&table, nullptr, stringParams(), false, nullptr, quiet.logger);
  // A new input is built because flags stay set once given; reusing the first one would leave
  // cluster 1 flagged.
  open.buildBoxTree(nullptr);
  // Now both clusters are hits, the limit rises to 0.6 * 100 = 60, and cluster 1 with 40 falls
  // below it.
  open.setEnforcementFlags({precursor(10.0, 500.0, 501.0)}, params);
  EXPECT_TRUE(open.clusters[0]->enforce);
  EXPECT_FALSE(open.clusters[1]->enforce);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
