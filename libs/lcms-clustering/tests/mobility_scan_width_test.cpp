// The width of one scan in 1/K0, measured from the frames, and the open-cluster table's merging
// of clusters that one peak bridges once mobility margins count scans.
#include <clustering-testdata/frame_table.hpp>
#include <lcms-clustering/detail/mobility_scan_width.hpp>
#include <lcms-clustering/detail/open_clusters_unique_table.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using qarn::testdata::FrameScans;
using qarn::testdata::FrameTable;
using qarn::testdata::ScanPeaks;
using Peak = TimsCluster::TimsPeak;

/// 1/K0 of scan s on a ramp whose step per scan grows from 0.001 (scan 0) to 0.003 (scan 1000).
double k0OfScan(double s) { return 1.6 - 0.001 * s - 0.000001 * s * s; }
double widthAtScan(double s) { return 0.001 + 0.000002 * s; }

/// One frame per list of scan numbers, one peak in each scan; 1/K0 of scan s is k0(s).
FrameTable framesOf(std::vector<std::vector<int>> const& scansPerFrame, double (*k0)(double) = k0OfScan) {
  std::vector<std::uint64_t> index;
  std::vector<float> rt;
  std::vector<FrameScans> frames;
  for (auto const& scans : scansPerFrame) {
    std::vector<float> mobility;
    std::vector<ScanPeaks> lists;
    for (int const s : scans) {
      mobility.push_back(static_cast<float>(k0(s)));
      lists.emplace_back(std::vector<double>{500.0}, std::vector<float>{10.0f});
    }
    index.push_back(index.size());
    rt.push_back(static_cast<float>(rt.size()));
    frames.emplace_back(std::move(mobility), std::move(lists));
  }
  return FrameTable(std::move(index), std::move(rt), std::move(frames));
}

TEST(MobilityScanWidth, TheSmallestStepOfNeighbouringRowsIsOneScanAlongTheRamp) {
  // Every other scan in one frame, every third in the next: only the frames of neighbouring
  // scans (every tenth scan pair and a dense stretch) show the width of one scan.
  std::vector<int> everyOther, everyThird, pairs;
  for (int s = 0; s <= 1000; s += 2) everyOther.push_back(s);
  for (int s = 0; s <= 1000; s += 3) everyThird.push_back(s);
  for (int s = 0; s < 1000; s += 10) {
    pairs.push_back(s);
    pairs.push_back(s + 1);
  }
  MobilityScanWidth const width = MobilityScanWidth::measure(framesOf({everyOther, everyThird, pairs}));
  ASSERT_TRUE(width.known());
  for (double const s : {5.0, 250.0, 500.0, 750.0, 995.0})
    EXPECT_NEAR(width.at(k0OfScan(s)), widthAtScan(s), 0.04 * widthAtScan(s)) << "scan " << s;
  // Beyond the mobilities seen: the edge widths.
  EXPECT_NEAR(width.at(2.0), widthAtScan(0), 0.04 * widthAtScan(0));
  EXPECT_NEAR(width.at(-1.0), widthAtScan(1000), 0.04 * widthAtScan(1000));
}

TEST(MobilityScanWidth, UnmeasuredBinsAreInterpolatedAndNoPairMeansOneUnit) {
  // Neighbouring scans only near both ends: the middle is interpolated between them.
  MobilityScanWidth const ends = MobilityScanWidth::measure(framesOf({{0, 1, 999, 1000}, {0, 500, 1000}}));
  ASSERT_TRUE(ends.known());
  // (linearly in 1/K0: scan 500 lies at 5/8 of the range from its low end)
  double const t = (k0OfScan(500) - k0OfScan(1000)) / (k0OfScan(0) - k0OfScan(1000));
  double const interpolated = widthAtScan(1000) + t * (widthAtScan(0) - widthAtScan(1000));
  EXPECT_NEAR(ends.at(k0OfScan(500)), interpolated, 0.05 * interpolated);

  // One scan per frame, or no frames: nothing measured, the width is 1 (the peaks' own unit).
  for (FrameTable const& table : {framesOf({{10}, {20}, {30}}), framesOf({})}) {
    MobilityScanWidth const none = MobilityScanWidth::measure(table);
    EXPECT_FALSE(none.known());
    EXPECT_EQ(none.at(1.0), 1.0);
  }
}

double evenK0(double s) { return 1.2 - 0.002 * s; }

/// A table with the default parameters whose scans are 0.002 apart in 1/K0.
TimsUniqueTable<TimsCluster> tableWithScans() {
  TimsUniqueTable<TimsCluster> table;
  table.setParameter(ClusteringParameters());
  std::vector<int> all;
  for (int s = 0; s <= 200; ++s) all.push_back(s);
  table.setMobilityScanWidth(MobilityScanWidth::measure(framesOf({all}, evenK0)));
  return table;
}

std::vector<TimsCluster> closeAll(TimsUniqueTable<TimsCluster>& table) {
  std::vector<TimsCluster> out;
  table.finish(out, std::numeric_limits<double>::quiet_NaN());
  return out;
}

TEST(OpenClusterTableInScans, APeakThatBridgesTwoClustersMergesThem) {
  struct Case {
    char const* what;
    double bridgeMz;        // m/z of the probe between the two pieces (0: no probe)
    double secondMz;        // m/z of the second piece
    std::size_t clusters;   // clusters handed over
  };
  double const step = 0.002;  // 1/K0 per scan of tableWithScans
  // Pieces 0.02 apart in m/z are within the centroid window (0.03) of each other and merge; at
  // 0.035 apart they do not, though the probe between them lies within the window of both.
  for (Case const c : {Case{"no peak in the gap", 0.0, 500.0, 2}, Case{"a peak in the gap", 500.0, 500.0, 1},
                       Case{"pieces 0.02 apart in m/z", 500.01, 500.02, 1},
                       Case{"pieces too far apart in m/z", 500.0175, 500.035, 2}}) {
    TimsUniqueTable<TimsCluster> table = tableWithScans();
    double const k0 = 1.0;
    // Two pieces in frame 0, scans 0-2 and 5-7: their gap of three scans is wider than the
    // margin of two.
    for (int s = 0; s < 3; ++s) table.insert(Peak{0, static_cast<float>(k0 - step * s), 500.0, 100.0f - s});
    for (int s = 5; s < 8; ++s) table.insert(Peak{0, static_cast<float>(k0 - step * s), c.secondMz, 50.0f - s});
    ASSERT_EQ(table.size(), 2u) << c.what;
    // Frame 1: a peak in the middle of the gap, within two scans of both pieces.
    if (c.bridgeMz > 0) table.insert(Peak{1, static_cast<float>(k0 - step * 3.5), c.bridgeMz, 5.0});
    std::vector<TimsCluster> const out = closeAll(table);
    ASSERT_EQ(out.size(), c.clusters) << c.what;
    EXPECT_EQ(table.mergedCount(), 2 - c.clusters) << c.what;
    if (c.clusters == 1) {
      // Every peak, in streaming order (frame, then descending mobility).
      TimsCluster const& merged = out.front();
      ASSERT_EQ(merged.peaks.size(), 7u);
      for (std::size_t k = 1; k < merged.peaks.size(); ++k) {
        Peak const& a = merged.peaks[k - 1];
        Peak const& b = merged.peaks[k];
        EXPECT_TRUE(a.indexRt < b.indexRt || (a.indexRt == b.indexRt && a.mobility > b.mobility)) << k;
      }
      EXPECT_EQ(merged.sumI, 100 + 99 + 98 + 45 + 44 + 43 + 5.0);
      EXPECT_EQ(merged.mobObservedMin, static_cast<float>(k0 - step * 7));
      EXPECT_NEAR(merged.mobObservedMax, k0, 1e-12);
    }
  }
}

TEST(OpenClusterTableInScans, ADeferredPeakOrderIsLeftToTheTaker) {
  // Two pieces of frame 0 bridged by a peak of frame 1: the merged cluster holds its peaks as
  // they were appended (first piece, bridge, second piece) until the taker orders them.
  double const step = 0.002;
  std::vector<std::vector<Peak>> handedOver;
  for (bool const deferred : {false, true}) {
    TimsUniqueTable<TimsCluster> table = tableWithScans();
    table.setPeakOrderDeferred(deferred);
    for (int s = 0; s < 3; ++s) table.insert(Peak{0, static_cast<float>(1.0 - step * s), 500.0, 100.0f - s});
    for (int s = 5; s < 8; ++s) table.insert(Peak{0, static_cast<float>(1.0 - step * s), 500.0, 50.0f - s});
    table.insert(Peak{1, static_cast<float>(1.0 - step * 3.5), 500.0, 5.0});
    std::vector<TimsCluster> out = closeAll(table);
    ASSERT_EQ(out.size(), 1u);
    auto const& peaks = out.front().peaks;
    auto const ordered = [&] { return std::is_sorted(peaks.begin(), peaks.end(), table.streamOrder); };
    EXPECT_EQ(ordered(), !deferred);
    table.putInStreamOrder(out.front());
    EXPECT_TRUE(ordered());
    handedOver.push_back(peaks);
  }
  EXPECT_EQ(handedOver[0], handedOver[1]);
}

TEST(OpenClusterTableInScans, MobilityWindowsCountScansAtThePeaksMobility) {
  // Scans 0.002 apart. The limits window widened by the default 2 scans, and the centroid
  // window of heuristic 1 (mobilityTolerance 2 counting scans): a peak 1.9 scans away joins,
  // one 2.1 scans away opens a cluster of its own (2.0 taken in 1/K0 would admit both).
  struct Case {
    char const* what;
    bool centroidWindow;
  };
  for (Case const c : {Case{"limits window", false}, Case{"centroid window of heuristic 1", true}}) {
    for (auto const& [scans, open] : {std::pair{1.9, 1u}, std::pair{2.1, 2u}}) {
      TimsUniqueTable<TimsCluster> table = tableWithScans();
      if (c.centroidWindow) {
        ClusteringParameters p;
        p.mobilityCheckMode = 0;
        p.mobilityTolerance = 2.0;
        p.mobilityToleranceInScans = true;
        table.setParameter(p);
      }
      table.insert(Peak{0, 1.0, 500.0, 100.0});
      table.insert(Peak{0, static_cast<float>(1.0 - 0.002 * scans), 500.0, 10.0});
      EXPECT_EQ(table.size(), open) << c.what << ", " << scans << " scans";
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
