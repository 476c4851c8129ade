#include <lcms-calibration/mobilogram_peak_finder.hpp>
#include <lcms-calibration/mobilogram_to_index.hpp>

#include "mobility_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qarn::algorithm::lcms_calibration {
namespace {

using mobilogram_peak_finder::findPeaks;
using mobilogram_peak_finder::Peak;

/// A flat-topped peak of `positives` values of 5 with a 9 in the middle, zeros around it.
std::vector<int> plateau(std::size_t positives, std::size_t zerosBefore = 3) {
  std::vector<int> y(zerosBefore, 0);
  for (std::size_t i = 0; i < positives; ++i) y.push_back(i == positives / 2 ? 9 : 5);
  y.insert(y.end(), 3, 0);
  return y;
}

TEST(MobilogramPeakFinder, NeedsMoreThanTheMinimalWidthOfPositiveValues) {
  EXPECT_TRUE(findPeaks(plateau(10), 10).empty());
  auto const peaks = findPeaks(plateau(11), 10);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].begin, 3u);
  EXPECT_EQ(peaks[0].end, 13u);
  EXPECT_EQ(peaks[0].height, 9.0);
  // Half height is 4.5: every 5 and the 9 count, so the centroid is the weighted mean of all.
  double weighted = 0.0, total = 0.0;
  auto const y = plateau(11);
  for (std::size_t i = 3; i <= 13; ++i) {
    weighted += static_cast<double>(i * y[i]);
    total += y[i];
  }
  EXPECT_DOUBLE_EQ(peaks[0].position, weighted / total);
  EXPECT_TRUE(findPeaks({}, 10).empty());
}

TEST(MobilogramPeakFinder, HalfHeightCentroid) {
  // Symmetric peak: the centroid is the apex.
  std::vector<int> y(40, 0);
  for (int i = 0; i < 40; ++i) y[static_cast<std::size_t>(i)] = static_cast<int>(1000 * std::exp(-0.5 * (i - 20) * (i - 20) / 16.0));
  auto peaks = findPeaks(y, 10);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0].position, 20.0, 1e-12);
  // Apex at index 0: index 0 and the values to its right that reach half height (10, 8, 6, 5).
  std::vector<int> edge{10, 8, 6, 5, 4, 3, 3, 2, 2, 1, 1, 1, 0};
  peaks = findPeaks(edge, 10);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_DOUBLE_EQ(peaks[0].position, (0 * 10 + 1 * 8 + 2 * 6 + 3 * 5) / 29.0);
  EXPECT_EQ(peaks[0].begin, 0u);
}

TEST(MobilogramToIndex, BoundsBecomeTruncatedRawIndices) {
  auto const trafo = test::mzModel();
  MobilogramDefinition<double> const def({500.0, 600.0}, {500.5, 600.5}, MobilogramCalculationType::Max);
  auto const idx = toIndex<int>(def, *trafo);
  EXPECT_EQ(idx.calculationType, MobilogramCalculationType::Max);
  ASSERT_EQ(idx.lowerBounds.size(), 2u);
  ASSERT_EQ(idx.upperBounds.size(), 2u);
  EXPECT_EQ(idx.lowerBounds[1], static_cast<int>(trafo->MassToDIndex(600.0)));
  EXPECT_EQ(idx.upperBounds[0], static_cast<int>(trafo->MassToDIndex(500.5)));
  EXPECT_LT(idx.lowerBounds[0], idx.upperBounds[0]);
}

}  // namespace
}  // namespace qarn::algorithm::lcms_calibration
