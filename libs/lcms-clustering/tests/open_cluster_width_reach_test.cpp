// The open-cluster table's width reach (the limits windows with mzWidthReach): how far from its
// centroid a cluster admits a peak, the same to both sides, and the far flanks and tails that a
// closing cluster leaves beside a stronger open one.
//
// The m/z tolerance is 0.03 as in a 4D run; the bin of a centroid c is trunc(c / 0.03 - 1).
#include <lcms-clustering/detail/open_clusters_unique_table.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using Peak = TimsCluster::TimsPeak;
using Table = TimsUniqueTable<TimsCluster>;

Peak at(double mz, double intensity, std::uint64_t frame = 0, double mobility = 1.0) {
  return Peak{static_cast<std::uint32_t>(frame), static_cast<float>(mobility), mz, static_cast<float>(intensity)};
}

TimsCluster clusterOf(std::vector<Peak> const& peaks) {
  TimsCluster c;
  c.peaks = peaks;
  c.recomputeStatistics();
  return c;
}

/// The limits window of the default heuristic (mode 4, mzDistance = mzTolerance = 0.03), with a
/// width reach of `reach` standard deviations (0: none) limited to 100 ppm.
ClusteringParameters limitsWindow(double reach) {
  ClusteringParameters p;
  p.mzTolerance = 0.03;
  p.windowMode = 4;
  p.mzDistance = 0.03;
  p.mzWidthReach = reach;
  p.mzReachLimitPpm = 100.0;
  return p;
}

/// Inserts `candidate`, then the probe; whether the candidate received it.
bool admits(ClusteringParameters const& params, std::vector<Peak> const& candidate, Peak const& probe) {
  Table table;
  table.setParameter(params);
  TimsCluster c = clusterOf(candidate);
  std::int64_t const id = c.id;
  table.insert(std::move(c));
  table.insert(probe);
  bool joined = false;
  table.forEachOpenCluster([&](TimsCluster const& open) {
    if (open.id == id) joined = open.peaks.size() == candidate.size() + 1;
  });
  return joined;
}

TEST(OpenClusterWidthReach, AClusterReachesItsOwnWidthToBothSides) {
  // A wide ion: centroid 1000.025, peaks 999.985 to 1000.065, sd 0.0231 (3.5 sd: 0.081).
  std::vector<Peak> const wide{at(999.985, 1), at(1000.025, 4), at(1000.065, 1)};
  // A narrow ion: centroid 1000, sd 0.0035 (3.5 sd below the 0.03 window).
  std::vector<Peak> const narrow{at(999.995, 1), at(1000.0, 2), at(1000.005, 1)};
  // A very wide one (sd 0.115): its reach stops at 100 ppm (0.1).
  std::vector<Peak> const huge{at(999.8, 1), at(1000.0, 4), at(1000.2, 1)};
  struct Case {
    char const* what;
    double reach;
    std::vector<Peak> const& candidate;
    double probe;
    bool admitted;
  };
  Case const cases[] = {
      // Without the reach the bins decide: a centroid is met from one to two bins away
      // depending on where the peak falls, so the flank at +0.05 is kept and the one at -0.05
      // is not.
      {"no reach: the upper flank 0.05 away", 0, wide, 1000.075, true},
      {"no reach: the lower flank 0.05 away", 0, wide, 999.975, false},
      {"reach: the upper flank 0.05 away", 3.5, wide, 1000.075, true},
      {"reach: the lower flank 0.05 away", 3.5, wide, 999.975, true},
      {"reach: beyond the limits widened by mzDistance", 3.5, wide, 1000.1, false},
      // A second ion 0.035 off a narrow one: inside its limits plus mzDistance, outside the
      // 0.03 window that its own width leaves.
      {"no reach: a neighbour within the limits window joins", 0, narrow, 1000.035, true},
      {"reach: a neighbour beyond the window of a narrow ion", 3.5, narrow, 1000.035, false},
      {"reach: a narrow ion keeps the 0.03 window", 3.5, narrow, 1000.029, true},
      {"reach: within its limits, inside 100 ppm", 3.5, huge, 1000.095, true},
      {"reach: within its limits, beyond 100 ppm", 3.5, huge, 1000.12, false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(admits(limitsWindow(c.reach), c.candidate, at(c.probe, 1)), c.admitted) << c.what;
}

TEST(OpenClusterWidthReach, TheBinsSearchedCoverTheReach) {
  MzWindow w = MzWindow::absolute(0.03);
  EXPECT_EQ(w.reach(1000.0), 0.03);
  w.reachPpm = 100.0;
  EXPECT_DOUBLE_EQ(w.reach(1000.0), 0.1);
  EXPECT_EQ(w.reach(100.0), 0.03);  // never below the window
  for (double const mz : {1000.0, 1000.013, 1000.029}) {
    EXPECT_LE(w.lowBin(mz), w.bin(mz - 0.0999)) << mz;
    EXPECT_GE(w.highBin(mz), w.bin(mz + 0.0999)) << mz;
  }
  // Only the limits windows reach beyond the window.
  ClusteringParameters p = limitsWindow(3.5);
  EXPECT_EQ(p.mzWindow().reachPpm, 100.0);
  p.windowMode = 0;
  EXPECT_EQ(p.mzWindow().reachPpm, 0.0);
}

/// Inserts the open clusters `strong` and `neighbour`, then the probe; which of them received it
/// ("strong", "neighbour" or "" for a new cluster).
std::string receiverOf(ClusteringParameters const& params, std::vector<Peak> const& strong,
                       std::vector<Peak> const& neighbour, Peak const& probe) {
  Table table;
  table.setParameter(params);
  std::map<std::int64_t, std::string> names;
  for (auto const& [peaks, name] : {std::pair{&strong, "strong"}, std::pair{&neighbour, "neighbour"}}) {
    TimsCluster c = clusterOf(*peaks);
    names[c.id] = name;
    table.insert(std::move(c));
  }
  std::string receiver;
  table.insert(probe);
  table.forEachOpenCluster([&](TimsCluster const& open) {
    if (names.count(open.id) == 0) return;
    if (open.peaks.size() == (names[open.id] == "strong" ? strong : neighbour).size() + 1) receiver = names[open.id];
  });
  return receiver;
}

// A peak that a wide (or widened) strong cluster reaches only by its width goes to a neighbour
// ion's cluster that holds it inside its centroid window: the strong ion does not take its
// neighbour's peaks. A cluster of a few stray peaks (under 3 % of the strong one) or one whose
// intensity falls away from the strong one (its flank or tail, which would grow into a ghost)
// does not take the strong ion's flank, and without the reach the more intense cluster takes
// every peak that both admit.
TEST(OpenClusterWidthReach, APeakInsideANeighboursWindowIsTheNeighboursNotTheReachingCluster) {
  // The strong wide ion of the test above (centroid 1000.025, 3.5 sd: 0.081), at intensity 100
  // per peak; a neighbour centred at 1000.085, 0.06 away, with a bump of its own or falling away
  // from the strong ion.
  auto const strong = [](double intensity) {
    return std::vector<Peak>{at(999.985, intensity), at(1000.025, 4 * intensity), at(1000.065, intensity)};
  };
  auto const neighbour = [](double intensity, bool fallingAway) {
    return std::vector<Peak>{at(1000.08, (fallingAway ? 5 : 1) * intensity), at(1000.085, 2 * intensity),
                             at(1000.09, intensity)};
  };
  struct Case {
    char const* what;
    double reach;
    double flankRatio;
    double neighbourIntensity;
    bool fallingAway;
    double probe;
    std::string receiver;
  };
  Case const cases[] = {
      {"reach: a peak of the neighbour ion", 3.5, 1.25, 100, false, 1000.075, "neighbour"},
      {"reach: a peak of the neighbour weaker than the strong ion", 3.5, 1.25, 10, false, 1000.075, "neighbour"},
      {"reach: a peak inside the strong ion's window stays its", 3.5, 1.25, 100, false, 1000.05, "strong"},
      {"reach: a few stray peaks do not take the flank", 3.5, 1.25, 1, false, 1000.075, "strong"},
      {"reach: the strong ion's tail does not take its flank", 3.5, 1.25, 10, true, 1000.075, "strong"},
      {"reach, no flank test: the tail takes it", 3.5, 0, 10, true, 1000.075, "neighbour"},
      {"no reach: the more intense cluster takes it", 0, 1.25, 100, false, 1000.075, "strong"},
  };
  for (Case const& c : cases) {
    ClusteringParameters params = limitsWindow(c.reach);
    params.flankRatio = c.flankRatio;
    EXPECT_EQ(receiverOf(params, strong(100), neighbour(c.neighbourIntensity, c.fallingAway), at(c.probe, 1)),
              c.receiver)
        << c.what;
  }
}

/// A strong ion open over frames 2 to 10 (m/z 999.98 to 1000.02) and, closing before it at
/// frame 8, a weaker cluster beside it; whether finish hands the weaker one over.
bool handedOver(ClusteringParameters const& params, std::vector<Peak> const& perFrame, double mobility = 1.0,
                std::uint64_t firstFrame = 4) {
  Table table;
  table.setParameter(params);
  std::vector<Peak> strong;
  for (std::uint64_t f = 2; f <= 10; ++f)
    for (double const mz : {999.98, 1000.0, 1000.02}) strong.push_back(at(mz, 100, f));
  table.insert(clusterOf(strong));
  std::vector<Peak> weak;
  for (std::uint64_t f = firstFrame; f <= 8; ++f)
    for (Peak const& p : perFrame) weak.push_back(at(p.mz, p.intensity, f, mobility));
  table.insert(clusterOf(weak));
  std::vector<TimsCluster> out;
  table.finish(out, 10.5);
  EXPECT_EQ(table.size(), 1u);
  // Large and long enough to be handed over: only the drop keeps it back.
  EXPECT_EQ(table.flanksDropped(), out.empty() ? 1u : 0u);
  return out.size() == 1;
}

TEST(OpenClusterWidthReach, AFarFlankBesideAStrongerIonIsDroppedAndASecondIonIsNot) {
  ClusteringParameters params = limitsWindow(3.5);
  params.minClusterSize = 3;
  params.flankRatio = 2.0;
  params.flankShare = 0.1;
  params.flankProfileMatch = 0.5;
  ClusteringParameters off = params;
  off.flankRatio = 0.0;
  // Falling away from the ion: the half facing it holds four times the other.
  std::vector<Peak> const flank{at(1000.04, 4), at(1000.06, 1)};
  std::vector<Peak> const lowerFlank{at(999.96, 4), at(999.94, 1)};
  // A bump of its own: both halves hold as much.
  std::vector<Peak> const bump{at(1000.04, 2), at(1000.048, 4), at(1000.052, 4), at(1000.06, 2)};
  // As the flank, but 20 % of the ion's intensity.
  std::vector<Peak> const strongFlank{at(1000.04, 400), at(1000.06, 100)};
  // As the flank, 0.04 beyond the ion's last peak.
  std::vector<Peak> const apart{at(1000.06, 4), at(1000.08, 1)};
  struct Case {
    char const* what;
    ClusteringParameters const& params;
    std::vector<Peak> const& weak;
    double mobility;
    std::uint64_t firstFrame;
    bool handed;
  };
  Case const cases[] = {
      {"a flank above the ion", params, flank, 1.0, 4, false},
      {"a flank below the ion", params, lowerFlank, 1.0, 4, false},
      {"the drop switched off", off, flank, 1.0, 4, true},
      {"a second ion's bump", params, bump, 1.0, 4, true},
      {"more than mzFlankShare of the ion", params, strongFlank, 1.0, 4, true},
      {"not adjoining the ion", params, apart, 1.0, 4, true},
      {"at another mobility", params, flank, 1.2, 4, true},
      {"at another mean frame", params, flank, 1.0, 7, true},
  };
  for (Case const& c : cases)
    EXPECT_EQ(handedOver(c.params, c.weak, c.mobility, c.firstFrame), c.handed) << c.what;
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
