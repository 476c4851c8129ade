// The generated ion-mobility cluster tables: reproducible, in the order the deisotoping store
// needs, with the planted humps and ghosts where the truth says.
#include <deisotoping-testdata/cluster_table.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace qarn::testdata {
namespace {

using algorithm::tags::Intensity;
using algorithm::tags::Mobility;
using algorithm::tags::MZ;
using algorithm::tags::Peaklist;
using algorithm::tags::RT;

// Asks for humped clusters and ghosts beside plain ones, so one table can show every kind the
// tests count. The fixed seed makes a failure repeatable.
ClusterTableSpec mixedSpec() {
  ClusterTableSpec spec;
  spec.clusters = 400;
  spec.humpedFraction = 0.3;
  spec.ghostFraction = 0.2;
  spec.seed = 11;
  return spec;
}

// Two builds from one spec are compared with ==, without a tolerance. The fatal size checks come
// first because an index taken from the first table also reads the second. The other seed is told
// apart by its total peak count alone.
TEST(ClusterTable, TheSameSeedGivesTheSameTableAnotherSeedAnotherOne) {
  ClusterTable const a = makeClusterTable(mixedSpec());
  ClusterTable const b = makeClusterTable(mixedSpec());
  ClusterTableSpec other = mixedSpec();
  other.seed = 12;
  ClusterTable const c = makeClusterTable(other);
  ASSERT_EQ(a.table.size(), 400u);
  ASSERT_EQ(b.table.size(), 400u);
  EXPECT_EQ(a.peakCount, b.peakCount);
  auto const& la = a.table.getColumn<Peaklist>();
  auto const& lb = b.table.getColumn<Peaklist>();
  for (std::size_t i = 0; i < la.size(); ++i) {
    ASSERT_EQ(la[i].template getColumn<MZ>(), lb[i].getColumn<MZ>()) << i;
    ASSERT_EQ(la[i].getColumn<Intensity>(), lb[i].getColumn<Intensity>()) << i;
  }
  EXPECT_NE(a.peakCount, c.peakCount);
}

TEST(ClusterTable, PeakListsAscendInRetentionTimeAndDescendInMobilityWithinAFrameAboveTheFloor) {
  ClusterTable const run = makeClusterTable(mixedSpec());
  std::size_t peaks = 0;
  for (auto const& list : run.table.getColumn<Peaklist>()) {
    auto const& rt = list.getColumn<RT>();
    auto const& mob = list.getColumn<Mobility>();
    auto const& intensity = list.getColumn<Intensity>();
    peaks += list.size();
    for (std::size_t k = 0; k < list.size(); ++k) {
      EXPECT_GE(intensity[k], 10.0f);
      // The first peak has no predecessor, and k - 1 would wrap around.
      if (k == 0) continue;
      ASSERT_LE(rt[k - 1], rt[k]);
      // Exactly equal retention times mark one frame. The strict comparison inside also rules out
      // two peaks with the same mobility in a frame.
      if (rt[k - 1] == rt[k]) {
        ASSERT_GT(mob[k - 1], mob[k]);
      }
    }
  }
  EXPECT_EQ(peaks, run.peakCount);
}

TEST(ClusterTable, GhostsFollowTheirSourceAtAPlannedOffsetWithAFractionOfItsIntensity) {
  ClusterTableSpec const spec = mixedSpec();
  ClusterTable const run = makeClusterTable(spec);
  std::map<ClusterKind, std::size_t> kinds;
  for (std::size_t i = 0; i < run.clusters.size(); ++i) {
    GeneratedCluster const& c = run.clusters[i];
    ++kinds[c.kind];
    EXPECT_EQ(c.peaks, run.table.getColumn<Peaklist>()[i].size());
    if (c.kind != ClusterKind::Ghost) continue;
    // A ghost stands directly after its source, so a ghost in row 5 must name row 4. The check is
    // fatal because the lines below read row i - 1 as the source.
    ASSERT_EQ(c.ghostOf, static_cast<std::int64_t>(i) - 1);
    GeneratedCluster const& source = run.clusters[i - 1];
    double const offset = c.shape.mz - source.shape.mz;
    // The offset is a difference of two doubles, so it matches a planned one only up to rounding.
    EXPECT_TRUE(std::any_of(spec.ghostOffsets.begin(), spec.ghostOffsets.end(),
                            [&](double o) { return std::fabs(o - offset) < 1e-9; }))
        << offset;
    double const ratio = c.shape.humps.front().apexIntensity / source.shape.humps.front().apexIntensity;
    EXPECT_GE(ratio, spec.ghostRatioMin);
    EXPECT_LE(ratio, spec.ghostRatioMax);
    // A ghost may outgrow its source slightly: with 40 source peaks the limit is 40 + 4 + 5 = 49.
    EXPECT_LE(c.peaks, source.peaks + source.peaks / 10 + 5);
  }
  // Indexing the map yields 0 for a kind that never occurred, so a missing kind fails the
  // expectation here.
  EXPECT_GT(kinds[ClusterKind::Plain], 0u);
  EXPECT_GT(kinds[ClusterKind::Humped], 0u);
  EXPECT_GT(kinds[ClusterKind::Ghost], 0u);
}

TEST(ClusterTable, ClusterSizesHaveAHeavyTail) {
  ClusterTableSpec spec;
  spec.clusters = 3000;
  spec.humpedFraction = 0.0;
  ClusterTable const run = makeClusterTable(spec);
  std::vector<std::size_t> sizes;
  for (GeneratedCluster const& c : run.clusters) sizes.push_back(c.peaks);
  std::sort(sizes.begin(), sizes.end());
  // With 3000 sorted sizes these are the entries at 1500 and 2970. A median of 100 would then need
  // a 99th percentile above 500 and a largest cluster above 1500.
  std::size_t const median = sizes[sizes.size() / 2];
  std::size_t const p99 = sizes[sizes.size() * 99 / 100];
  std::size_t const largest = sizes.back();
  EXPECT_GE(sizes.front(), spec.minPeaks);
  // Sizes spread over orders of magnitude, far beyond a few widths of the median.
  EXPECT_GT(p99, 5 * median) << "median " << median << ", 99th percentile " << p99;
  EXPECT_GT(largest, 15 * median) << "median " << median << ", largest " << largest;
}

TEST(ClusterTable, IsotopeClustersOfAFeatureFollowItsChargeSpacing) {
  ClusterTable const run = makeClusterTable(mixedSpec());
  for (std::size_t i = 1; i < run.clusters.size(); ++i) {
    GeneratedCluster const& a = run.clusters[i - 1];
    GeneratedCluster const& b = run.clusters[i];
    // Only direct neighbours of one feature are compared. A ghost between two isotope clusters
    // takes both of its pairs out of the check.
    if (b.kind == ClusterKind::Ghost || a.kind == ClusterKind::Ghost || a.feature != b.feature) continue;
    double const spacing = b.shape.mz - a.shape.mz;
    // Dividing the isotope spacing by the observed one must give a whole charge: 0.5016774 between
    // neighbours gives 2.
    double const z = 1.0033548 / spacing;
    EXPECT_NEAR(z, std::round(z), 1e-6) << i;
  }
}

TEST(ClusterTable, HumpImageSumsTheHumps) {
  std::vector<Hump> const humps{{2.0, 1.0, 3.0, 1.0, 100.0}, {6.0, 1.0, 3.0, 1.0, 50.0}};
  cv::Mat const image = humpImage(9, 7, humps);
  ASSERT_EQ(image.rows, 9);
  ASSERT_EQ(image.cols, 7);
  // The humps sit at rows 2 and 6 of column 3 with unit widths, so each is four widths from the
  // other's centre and adds exp(-16/2) of its height. That is about 0.017 here, well above the
  // tolerance, so a dropped tail would show.
  EXPECT_NEAR(image.at<float>(2, 3), 100.0f + 50.0f * std::exp(-8.0f), 1e-3);
  EXPECT_NEAR(image.at<float>(6, 3), 50.0f + 100.0f * std::exp(-8.0f), 1e-3);
  // Row 4 is two widths from both centres, so each hump contributes exp(-2) of its height.
  EXPECT_NEAR(image.at<float>(4, 3), 150.0f * std::exp(-2.0f), 1e-3);
}

}  // namespace
}  // namespace qarn::testdata
