// Splitting a raster cluster's image at its valleys: the regions that the flood passes find, the
// division of pixels that two regions reach at the same level, and the merging of small regions.
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/raster/raster_splitting.hpp>

#include <deisotoping-testdata/cluster_table.hpp>

#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::Rows;

using Labels = std::vector<std::vector<int>>;

OcvMat imageOf(Rows const& rows, std::shared_ptr<MemoryAllocator> const& pool) {
  int const height = static_cast<int>(rows.size());
  int const width = height == 0 ? 0 : static_cast<int>(rows.front().size());
  OcvMat image(height, width, CV_32F, pool);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) image.mat.at<float>(r, c) = rows[r][c];
  return image;
}

Labels labelsOf(cv::Mat const& ids) {
  Labels labels(static_cast<std::size_t>(ids.rows));
  for (int r = 0; r < ids.rows; ++r)
    for (int c = 0; c < ids.cols; ++c) labels[r].push_back(ids.at<std::int32_t>(r, c));
  return labels;
}

cv::Mat idsOf(Labels const& labels) {
  cv::Mat ids(static_cast<int>(labels.size()), static_cast<int>(labels.front().size()), CV_32S);
  for (int r = 0; r < ids.rows; ++r)
    for (int c = 0; c < ids.cols; ++c) ids.at<std::int32_t>(r, c) = labels[r][c];
  return ids;
}

struct Split {
  int count;
  Labels labels;
};

Split split(Rows const& rows, float factor = 1.38f, float delta = 0.0f) {
  auto const pool = std::make_shared<CustomPool>();
  OcvMat const image = imageOf(rows, pool);
  OcvMat ids;
  int const count = calcSplitIdImg(image, ids, pool, factor, delta);
  return {count, labelsOf(ids.mat)};
}

TEST(CalcSplitIdImg, OneMaximumFallingEverywhereIsOneRegionOverEveryPixel) {
  Split const s = split({{1, 2, 3, 2, 1}, {2, 4, 6, 4, 2}, {3, 6, 9, 6, 3}, {1, 2, 3, 2, 1}});
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.labels, Labels(4, std::vector<int>(5, 1)));
}

TEST(CalcSplitIdImg, TwoHumpsSplitOnlyWhenTheValleyIsDeeperThanTheFactorOrTheDeltaAllows) {
  struct Case {
    float valley;
    float factor;
    float delta;
    int regions;
  };
  // 1.38 x 70 = 96.6 < 100: the second top is out of reach; 1.38 x 80 = 110.4 reaches it; so does
  // a delta of 30 (100 - 70) or a factor of 1.43.
  for (Case const c : {Case{70, 1.38f, 0, 2}, Case{80, 1.38f, 0, 1}, Case{70, 1.38f, 30, 1}, Case{70, 1.38f, 29.9f, 2},
                       Case{70, 1.43f, 0, 1}}) {
    Rows const image{{20, 60, 20, 20, 20, 60, 20},
                     {60, 100, 90, c.valley, 90, 100, 60},
                     {20, 60, 20, 20, 20, 60, 20}};
    Split const s = split(image, c.factor, c.delta);
    EXPECT_EQ(s.count, c.regions) << c.valley << " " << c.factor << " " << c.delta;
    if (c.regions != 2) continue;
    // Region 2 takes its hump back down to the valley; the valley goes by the box rule.
    EXPECT_EQ(s.labels[1][1], 1);
    EXPECT_EQ(s.labels[1][5], 2);
    EXPECT_EQ(s.labels[1][4], 2);
    EXPECT_EQ(s.labels[0][5], 2);
    EXPECT_EQ(s.labels[2][6], 2);
  }
}

TEST(CalcSplitIdImg, PixelsBothRegionsReachAtTheSameLevelGoToTheSideOfTheLaterRegionsBoxFacingTheEarlierSeed) {
  // Region 1 (seed column 0) reaches columns 1 to 4 (90 <= 1.38 x 70), not the 100 at column 5.
  // Region 2 (seed column 5) takes column 4 at 90 and reaches columns 3 and 2 at 70, the same
  // level as region 1: contested. Region 1's seed lies at smaller columns, and region 2's box
  // starts at column 4, so both go back to region 1.
  Split const s = split({{100, 90, 70, 70, 90, 100}});
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.labels, (Labels{{1, 1, 1, 1, 2, 2}}));

  // Seen from region 2 upward: the earlier seed at smaller rows; pixels at or below region 2's
  // first row stay with it. Here the contested rows 2 and 3 lie above region 2's box (row 4).
  Split const column = split({{100}, {90}, {70}, {70}, {90}, {100}});
  EXPECT_EQ(column.labels, (Labels{{1}, {1}, {1}, {1}, {2}, {2}}));
}

TEST(CalcSplitIdImg, EqualMaximaSeedTheFirstInRowMajorOrderFirst) {
  Split const s = split({{0, 0, 0, 50}, {50, 0, 0, 0}});
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.labels[0][3], 1);
  EXPECT_EQ(s.labels[1][0], 2);
}

TEST(CalcSplitIdImg, AnImageWithoutPositivePixelsIsOneRegionAndAnEmptyImageNone) {
  // The region goes down from the first 0 freely, but not back up from -1 to 0: neither the
  // factor (at a negative level) nor a delta of 0 allows a rise. No further seed is positive.
  Split const s = split({{0, -1, 0}, {-2, 0, -3}});
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.labels, (Labels{{1, 1, 0}, {1, 0, 0}}));

  auto const pool = std::make_shared<CustomPool>();
  OcvMat const empty(0, 0, CV_32F, pool);
  OcvMat ids = OcvMat(2, 2, CV_32S, pool, 5.0);
  EXPECT_EQ(calcSplitIdImg(empty, ids, pool, 1.38f, 0.0f), 0);
  EXPECT_TRUE(ids.mat.empty());
}

TEST(CalcSplitIdImg, FiveHumpsOfAGeneratedImageGiveFiveRegionsEachHoldingItsTop) {
  std::vector<testdata::Hump> humps;
  for (int k = 0; k < 5; ++k) humps.push_back({8.0 + 9.0 * k, 2.0, 10.0 + (k % 2) * 12.0, 2.0, 100.0 + 10.0 * k});
  cv::Mat const generated = testdata::humpImage(50, 30, humps);
  auto const pool = std::make_shared<CustomPool>();
  OcvMat image(50, 30, CV_32F, pool);
  generated.copyTo(image.mat);
  OcvMat ids;
  ASSERT_EQ(calcSplitIdImg(image, ids, pool, 1.38f, 0.0f), 5);
  std::vector<int> tops;
  for (testdata::Hump const& h : humps) tops.push_back(ids.mat.at<std::int32_t>(int(h.apexFrame), int(h.apexScan)));
  // Biggest first: the last hump seeds region 1.
  EXPECT_EQ(tops, (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST(CalcSplitIdImg, AnAllocatorWithoutBufferFailsAsOpenCVsAssertion) {
  class Empty : public MemoryAllocator {
  public:
    void* alloc(std::size_t) override { return nullptr; }
    void free(void*) override {}
  };
  auto const pool = std::make_shared<CustomPool>();
  OcvMat const image = imageOf({{1, 2}}, pool);
  OcvMat ids;
  std::string const message = test::messageOf<cv::Exception>(
      [&] { calcSplitIdImg(image, ids, std::make_shared<Empty>(), 1.38f, 0.0f); });
  EXPECT_NE(message.find("total() == 0 || data != NULL"), std::string::npos) << message;
}

TEST(FindSplitMax, TheGreatestPositivePixelNoRegionReachedFirstInRowMajorOrder) {
  cv::Mat const intens = (cv::Mat_<float>(2, 3) << 9, 5, 7, 7, 0, -1);
  EXPECT_EQ(findSplitMax(intens, idsOf({{1, 0, 0}, {0, 0, 0}})), cv::Point(2, 0));
  EXPECT_EQ(findSplitMax(intens, idsOf({{1, 0, 2}, {0, 0, 0}})), cv::Point(0, 1));
  EXPECT_EQ(findSplitMax(intens, idsOf({{1, 1, 1}, {1, 0, 0}})), cv::Point(-1, -1));
}

struct Cleanup {
  Labels ids;
  std::vector<int> labels;
  std::vector<cv::Rect> rects;
};

Cleanup cleanup(Rows const& intens, Labels const& ids, int n, int minRows, int minColumns) {
  cv::Mat image(static_cast<int>(intens.size()), static_cast<int>(intens.front().size()), CV_32F);
  for (int r = 0; r < image.rows; ++r)
    for (int c = 0; c < image.cols; ++c) image.at<float>(r, c) = intens[r][c];
  cv::Mat labelImage = idsOf(ids);
  Cleanup out;
  out.labels = {99};
  out.rects = {cv::Rect(1, 1, 1, 1)};
  cleanupIdImg(image, n, minRows, minColumns, labelImage, out.labels, out.rects);
  out.ids = labelsOf(labelImage);
  return out;
}

TEST(CleanupIdImg, WithoutMinimumEveryRegionIsBigAndListedByAreaThenLabel) {
  Rows const intens(3, std::vector<float>(4, 1.0f));
  Cleanup const c = cleanup(intens, {{1, 1, 2, 2}, {1, 1, 3, 3}, {4, 4, 4, 4}}, 4, 0, 0);
  EXPECT_EQ(c.ids, (Labels{{1, 1, 2, 2}, {1, 1, 3, 3}, {4, 4, 4, 4}}));
  // Areas 4 (label 1), 2, 2, 4: equal areas by ascending label.
  EXPECT_EQ(c.labels, (std::vector<int>{1, 4, 2, 3}));
  EXPECT_EQ(c.rects, (std::vector<cv::Rect>{{0, 0, 2, 2}, {0, 2, 4, 1}, {2, 0, 2, 1}, {2, 1, 2, 1}}));
}

TEST(CleanupIdImg, OnlySmallBoxesMakeTheWholeImageLabelOne) {
  Rows const intens(2, std::vector<float>(3, 1.0f));
  Cleanup const c = cleanup(intens, {{1, 2, 2}, {0, 3, 3}}, 3, 3, 1);
  EXPECT_EQ(c.ids, (Labels{{1, 1, 1}, {1, 1, 1}}));
  EXPECT_EQ(c.labels, (std::vector<int>{1}));
  EXPECT_EQ(c.rects, (std::vector<cv::Rect>{{0, 0, 3, 2}}));
  // No region at all: the same.
  Cleanup const none = cleanup(intens, {{0, 0, 0}, {0, 0, 0}}, 0, 0, 0);
  EXPECT_EQ(none.labels, (std::vector<int>{1}));
  EXPECT_EQ(none.ids, (Labels{{1, 1, 1}, {1, 1, 1}}));
}

TEST(CleanupIdImg, SmallBoxesJoinTheBigBoxThatGrowsLeastWhichThenCountsWithItsNewExtent) {
  // Minimum 2 x 2. Big: label 1 (columns 0-1, rows 0-1) and label 2 (columns 5-6, rows 0-1).
  // Small: label 3 at column 2 (joins 1: growth 2 against 6) and then label 4 at column 3, which
  // against the widened box 1 grows by 2, against box 2 by 4.
  Rows const intens(2, std::vector<float>(7, 1.0f));
  Cleanup const c = cleanup(intens, {{1, 1, 3, 4, 0, 2, 2}, {1, 1, 0, 0, 0, 2, 2}}, 4, 2, 2);
  EXPECT_EQ(c.ids, (Labels{{1, 1, 1, 1, 0, 2, 2}, {1, 1, 0, 0, 0, 2, 2}}));
  EXPECT_EQ(c.labels, (std::vector<int>{1, 2}));
  EXPECT_EQ(c.rects, (std::vector<cv::Rect>{{0, 0, 4, 2}, {5, 0, 2, 2}}));
}

TEST(CleanupIdImg, EqualGrowthGoesToTheEarlierBigBoxAndABoxAtTheMinimumIsBig) {
  // Labels 1 and 2 are 2 x 2 (at the minimum: big); label 3 in the middle grows either by 2.
  Rows const intens(2, std::vector<float>(5, 1.0f));
  Cleanup const c = cleanup(intens, {{2, 2, 3, 1, 1}, {2, 2, 0, 1, 1}}, 3, 2, 2);
  EXPECT_EQ(c.labels, (std::vector<int>{1, 2}));
  EXPECT_EQ(c.ids[0][2], 1);
  EXPECT_EQ(c.rects[0], cv::Rect(2, 0, 3, 2));
}

TEST(CleanupIdImg, ARegionWithoutPositivePixelsHasNoBoxAndKeepsItsLabel) {
  Rows const intens{{1, 1, 0, 0}, {1, 1, 0, 0}};
  Cleanup const c = cleanup(intens, {{1, 1, 2, 2}, {1, 1, 2, 2}}, 2, 0, 0);
  EXPECT_EQ(c.labels, (std::vector<int>{1}));
  EXPECT_EQ(c.ids, (Labels{{1, 1, 2, 2}, {1, 1, 2, 2}}));
  // Pixels of intensity 0 do not shape a box either.
  EXPECT_EQ(c.rects, (std::vector<cv::Rect>{{0, 0, 2, 2}}));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
