// What the clustering body does with single clusters: DBSCAN segmentation into sub-clusters
// (noise, ids and parents, the default half-widths, failures) and the valley splitting along the
// frames (the noise-derived delta, where the cut lies, the rest, copies).
#include "log_recorder.hpp"
#include "tims_clustering_test_support.hpp"

#include <lcms-cluster-splitting/minmax-cluster-splitting.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::Body;
using clustering_test::definition;
using clustering_test::ScopedLog;
using logging::Level;
using Peak = TimsCluster::TimsPeak;

TimsCluster clusterOf(std::vector<Peak> const& peaks) {
  TimsCluster c;
  c.peaks = peaks;
  c.recomputeStatistics();
  return c;
}

std::vector<std::uint64_t> framesOf(TimsCluster const& c) {
  std::vector<std::uint64_t> frames;
  for (auto const& p : c.peaks) frames.push_back(p.indexRt);
  return frames;
}

/// A body with segmentation (and its defaults) switched on; `change` adjusts the set.
void configureSegmentation(Body& body, std::function<void(mavo::ParameterSet&)> const& change = nullptr) {
  auto params = definition(3);
  params->setParameterValue("dbscanSegmentation", true);
  if (change) change(*params);
  body.setParameters(*params);
}

TEST(Segmentation, DefaultBoxesSplitAClusterIntoDenseGroupsAndDropNoise) {
  // Frames 0-3 and 8-10 are two dense runs (more than two frames apart); frame 20 is alone. Two
  // mobilities 0.6 and 1.5, far apart for ions, are one neighbourhood with the default ±3.0.
  std::vector<Peak> peaks;
  for (std::uint32_t f : {0, 1, 2, 3}) peaks.push_back(Peak{f, f % 2 ? 0.6f : 1.5f, 600.001, 10.0f + static_cast<float>(f)});
  for (std::uint32_t f : {8, 9, 10}) peaks.push_back(Peak{f, 1.0, 600.0, 20.0});
  peaks.push_back(Peak{20, 1.0, 600.0, 5.0});
  peaks.push_back(Peak{9, 1.0, 600.005, 5.0});  // within 0.006 of the second run, far from the first
  std::vector<TimsCluster> clusters;
  clusters.push_back(clusterOf(peaks));
  TimsCluster const& cluster = clusters[0];
  Body body;
  configureSegmentation(body);
  std::vector<std::vector<TimsCluster>> out(1);
  body.doDbscan(clusters, out);
  ASSERT_EQ(out[0].size(), 2u);
  EXPECT_EQ(framesOf(out[0][0]), (std::vector<std::uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(framesOf(out[0][1]), (std::vector<std::uint64_t>{8, 9, 10, 9}));
  EXPECT_EQ(body.dbscanNoisePeaks(), 1u);
  for (auto const& sub : out[0]) {
    EXPECT_EQ(sub.parentId, cluster.id);
    EXPECT_GT(sub.id, cluster.id);
  }
  EXPECT_LT(out[0][0].id, out[0][1].id);
  // The records are accumulated from reset limits.
  EXPECT_EQ(out[0][0].rtMin, 0.0);
  EXPECT_EQ(out[0][0].rtMax, 3.0);
  EXPECT_EQ(out[0][0].mzObservedMin, 600.001);
  EXPECT_DOUBLE_EQ(out[0][0].sumI, 10 + 11 + 12 + 13);
}

TEST(Segmentation, MinSizeOneEmptyAndAllNoiseClusters) {
  Body one;
  configureSegmentation(one, [](mavo::ParameterSet& p) { p.setParameterValue("dbscanMinSize", 1); });
  TimsCluster const scattered = clusterOf({Peak{0, 1.0, 500.0, 3.0}, Peak{10, 1.0, 500.0, 4.0}, Peak{20, 1.0, 500.0, 5.0}});
  std::vector<std::vector<TimsCluster>> out(1);
  one.doDbscan({scattered}, out);
  ASSERT_EQ(out[0].size(), 3u);
  for (auto const& sub : out[0]) EXPECT_EQ(sub.peaks.size(), 1u);
  EXPECT_EQ(one.dbscanNoisePeaks(), 0u);

  Body body;
  configureSegmentation(body);
  std::vector<std::vector<TimsCluster>> lists(2);
  body.doDbscan({scattered, TimsCluster()}, lists);
  EXPECT_TRUE(lists[0].empty());
  EXPECT_TRUE(lists[1].empty());
  EXPECT_EQ(body.dbscanNoisePeaks(), 3u);
}

TEST(Segmentation, ImpossibleNeighbourhoodsAndMismatchedLabelsFail) {
  TimsCluster const cluster = clusterOf({Peak{0, 1.0, 500.0, 3.0}});
  // A neighbourhood of no points is refused when it is set.
  {
    Body refused;
    EXPECT_THROW(configureSegmentation(refused, [](mavo::ParameterSet& p) { p.setParameterValue("dbscanMinSize", 0); }),
                 mavo::ParameterException);
  }
  for (auto const& change : std::vector<std::function<void(mavo::ParameterSet&)>>{
           [](mavo::ParameterSet& p) { p.setParameterValue("mzDbscanEps", 0.0); }}) {
    Body body;
    configureSegmentation(body, change);
    std::vector<std::vector<TimsCluster>> out(1);
    try {
      body.doDbscan({cluster}, out);
      ADD_FAILURE() << "no failure";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "DbscanClustering::fit(): Parameters not set");
    }
  }
  Body body;
  configureSegmentation(body);
  ScopedLog log(body.logger(), Level::ERROR);
  std::vector<TimsCluster> out;
  EXPECT_THROW(body.makeCluster(cluster, {0, 0}, out), std::runtime_error);
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("ERROR TimsClustering::makeCluster(): cc.size() != "
                                                     "vLabels.size(), cc.size()=1, vLabels.size()=2"));
}

/// A body with splitting switched on.
void configureSplitting(Body& body, int minClusterSize, int sizeSplitting, bool calculateDelta = false,
                        int minClusterLength = 1) {
  auto params = definition(minClusterSize);
  params->setParameterValue("doSplitting", true);
  params->setParameterValue("minClusterSizeSplitting", sizeSplitting);
  params->setParameterValue("calculateSplitDelta", calculateDelta);
  params->setParameterValue("minClusterLength", minClusterLength);
  body.setParameters(*params);
}

/// One peak per frame with these intensities, from frame 0, at m/z 700 and mobility 1.
std::vector<Peak> profilePeaks(std::vector<float> const& intensities, std::uint32_t firstFrame = 0) {
  std::vector<Peak> peaks;
  for (std::uint32_t i = 0; i < intensities.size(); ++i)
    peaks.push_back(Peak{firstFrame + i, 1.0, 700.0 + 0.0001 * static_cast<double>(i), intensities[i]});
  return peaks;
}

TEST(Splitting, TheCutLiesBeforeTheLastPeakOfTheSplitFrame) {
  // Profile 1 4 10 4 10 4 1 over frames 0..6 splits at trace point 3 (frame 3), which holds
  // three peaks (1 + 2 + 1): the first two stay in front.
  std::vector<Peak> peaks = profilePeaks({1, 4, 10});
  for (float i : {1.0f, 2.0f, 1.0f}) peaks.push_back(Peak{3, 1.0, 700.5, i});
  for (auto const& p : profilePeaks({10, 4, 1}, 4)) peaks.push_back(p);
  TimsCluster const cluster = clusterOf(peaks);
  Body body;
  configureSplitting(body, 4, 1);
  std::vector<TimsCluster> out;
  body.splittingMinMax(cluster, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(framesOf(out[0]), (std::vector<std::uint64_t>{0, 1, 2, 3, 3}));
  EXPECT_EQ(framesOf(out[1]), (std::vector<std::uint64_t>{3, 4, 5, 6}));
  EXPECT_EQ(out[1].peaks.front().intensity, 1.0);  // the last peak of frame 3
  for (auto const& sub : out) EXPECT_EQ(sub.parentId, cluster.id);
  EXPECT_EQ(out[1].rtMin, 3.0);

  // With one peak per frame the second piece starts with the split frame.
  TimsCluster const plain = clusterOf(profilePeaks({1, 4, 10, 4, 10, 4, 1}));
  std::vector<TimsCluster> pieces;
  body.splittingMinMax(plain, pieces);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(framesOf(pieces[0]), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(framesOf(pieces[1]), (std::vector<std::uint64_t>{3, 4, 5, 6}));
}

TEST(Splitting, TheRestNeedsMinClusterSizeAndNoValleyGivesACopy) {
  TimsCluster const cluster = clusterOf(profilePeaks({1, 4, 10, 4, 10, 4, 1}));
  struct Case {
    char const* what;
    int minClusterSize;
    int sizeSplitting;
    int minClusterLength;
    std::vector<std::size_t> sizes;
  };
  Case const cases[] = {
      {"rest of 4 peaks kept at minClusterSize 4", 4, 1, 1, {3, 4}},
      {"rest of 4 peaks dropped at minClusterSize 5; the front piece stays, however small", 5, 1, 1, {3}},
      {"rest dropped when the cluster spans fewer frames than minClusterLength", 4, 1, 8, {3}},
      {"a minimum distance beyond the profile: no split, a copy", 20, 20, 1, {7}},
  };
  for (auto const& c : cases) {
    Body body;
    configureSplitting(body, c.minClusterSize, c.sizeSplitting, false, c.minClusterLength);
    std::vector<TimsCluster> out;
    body.splittingMinMax(cluster, out);
    std::vector<std::size_t> sizes;
    for (auto const& sub : out) sizes.push_back(sub.peaks.size());
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }

  Body body;
  configureSplitting(body, 3, 3);
  TimsCluster const single = clusterOf(profilePeaks({1, 4, 10, 4, 1}));
  std::vector<TimsCluster> out;
  body.splittingMinMax(single, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].id, single.id);
  EXPECT_EQ(out[0].parentId, -1);
  EXPECT_EQ(out[0].peaks, single.peaks);
}

TEST(Splitting, TheDeltaComesFromTheNoiseOfAllProfiles) {
  // Two noisy profiles of 40 frames (a window of 30 each) and a short one that does not count.
  // Peak intensities are single precision, as the frame table holds them.
  std::vector<float> a, b;
  for (int i = 0; i < 40; ++i) {
    a.push_back(static_cast<float>(100 + 20 * std::sin(i * 1.7) + (i % 3) * 7));
    b.push_back(static_cast<float>(400 + 35 * std::cos(i * 2.3) + (i % 5) * 4));
  }
  std::vector<TimsCluster> const clusters = {clusterOf(profilePeaks(a)), clusterOf(profilePeaks({5, 6, 7})),
                                             clusterOf(profilePeaks(b, 50))};
  Body body;
  configureSplitting(body, 3, 3, true);
  std::vector<std::vector<TimsCluster>> out(3);
  body.doSplitting(clusters, out);
  double const s = calcNoiseModelParam(std::vector<std::vector<double>>{{a.begin(), a.end()}, {5, 6, 7}, {b.begin(), b.end()}});
  ASSERT_GT(s, 0.0);
  EXPECT_DOUBLE_EQ(body.parameters()->minMaxSplitDelta, 2 * 2.0 * 2.0 * s * s * (1.3 + 1) / (1.3 - 1));
  for (auto const& list : out) EXPECT_FALSE(list.empty());

  // Without a profile of 15 frames the noise estimate is 0, and so is the delta.
  std::vector<std::vector<TimsCluster>> shortOut(1);
  body.doSplitting({clusterOf(profilePeaks({1, 4, 10, 4, 10, 4, 1}))}, shortOut);
  EXPECT_EQ(body.parameters()->minMaxSplitDelta, 0.0);
  EXPECT_EQ(shortOut[0].size(), 2u);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
