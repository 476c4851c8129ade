#include <process-frames/mobilogram_analysis.hpp>

#include <datastructures/data_frame.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::algorithm {
namespace {

using Frame = DataFrame<int, int>;
using Peak = MobilogramPeak<unsigned long, int>;

/// A frame whose scan s holds the (x, y) pairs of scans[s].
Frame makeFrame(std::vector<std::vector<std::pair<int, int>>> const& scans) {
  Frame f;
  for (auto const& scan : scans) {
    auto [x, y] = f.startWriteScan(scan.size());
    for (std::size_t i = 0; i < scan.size(); ++i) {
      x[i] = scan[i].first;
      y[i] = scan[i].second;
    }
    f.endWriteScan(scan.size());
  }
  return f;
}

TEST(ExtractMobilograms, WindowsSumOrMaximiseWithUpperBoundExcluded) {
  Frame const f = makeFrame({{{100, 3}, {101, 9}, {102, 4}, {105, 1}}, {{99, 7}, {100, 2}}, {{200, 5}}});
  std::vector<std::vector<int>> m(2, std::vector<int>(3, 0));
  std::vector<MobilogramDefinition<int>> const defs{{100, 103, MobilogramCalculationType::Sum},
                                                    {100, 103, MobilogramCalculationType::Max}};
  extractMobilograms(f, m, defs, false);
  EXPECT_EQ(m[0], (std::vector<int>{16, 2, 0}));
  EXPECT_EQ(m[1], (std::vector<int>{9, 2, 0}));

  // Max raises a value only when it is below the window's largest.
  m[1] = {10, 1, 0};
  extractMobilograms(f, m, defs, true);
  EXPECT_EQ(m[0], (std::vector<int>{32, 4, 0}));  // kept and added to
  EXPECT_EQ(m[1], (std::vector<int>{10, 2, 0}));

  // keepExisting false starts from zeros; upper bound 105 excludes x = 105.
  extractMobilograms(f, m, {{101, 105, MobilogramCalculationType::Sum}}, false);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], (std::vector<int>{13, 0, 0}));
}

TEST(ExtractMobilograms, EmptyWindowsShortMobilogramsAndMissingWindows) {
  Frame const f = makeFrame({{{100, 3}}, {{100, 4}}, {{100, 5}}});
  std::vector<std::vector<int>> m{std::vector<int>(3, 0), std::vector<int>(2, 0), std::vector<int>(5, 1), {}};
  MobilogramDefinition<int> noWindows;
  MobilogramDefinition<int> unpaired({100, 90}, {101}, MobilogramCalculationType::Sum);  // second lower bound unpaired
  extractMobilograms(f, m,
                     {{100, 100, MobilogramCalculationType::Sum},  // [100, 100) holds nothing
                      {0, 1000, MobilogramCalculationType::Sum},
                      unpaired,
                      noWindows,
                      {150, 160, MobilogramCalculationType::Sum}},  // starts past every scan's end
                     false);
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[0], (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(m[1], (std::vector<int>{3, 4}));           // shorter than the frame
  EXPECT_EQ(m[2], (std::vector<int>{3, 4, 5, 0, 0}));  // longer: scans past the frame are not read
  EXPECT_TRUE(m[3].empty());
  EXPECT_TRUE(m[4].empty());
}

std::vector<Peak> analyze(std::vector<int> const& y, std::size_t width, unsigned long x0 = 0) {
  std::vector<Peak> out{{9, 9, 9, 9}};  // cleared by the analysis
  MobilogramAnalysis::analyzeMobilogram(x0, y, width, out);
  return out;
}

TEST(AnalyzeMobilogram, SinglePeakWithoutSplit) {
  struct Case {
    std::vector<int> y;
    std::size_t width;
    std::vector<Peak> expected;
  };
  std::vector<Case> const cases{
      {{0, 0, 5, 9, 5, 0, 0}, 3, {{2, 4, 3, 9}}},
      {{0, 0, 5, 9, 5, 0, 0}, 4, {}},
      {{9, 5, 1}, 3, {{0, 2, 0, 9}}},        // the run reaches both ends
      {{0, 0, 0}, 1, {{0, 0, 0, 0}}},        // no positive value: apex only, width 1
      {{-1, -2}, 2, {}},                     // ... which is too narrow here
      {{}, 1, {}},
  };
  for (auto const& c : cases) EXPECT_EQ(analyze(c.y, c.width), c.expected) << testing::PrintToString(c.y);
  // Output indices are shifted by the range's start.
  EXPECT_EQ(analyze({0, 0, 5, 9, 5, 0, 0}, 3, 100), (std::vector<Peak>{{102, 104, 103, 9}}));
}

TEST(AnalyzeMobilogram, RangeAndProfileMustMatch) {
  // A range of indices: its first value is the start.
  std::vector<Peak> out{{9, 9, 9, 9}};
  MobilogramAnalysis::analyzeMobilogram(std::vector<unsigned long>{100, 101, 102, 103, 104, 105, 106},
                                        std::vector<int>{0, 0, 5, 9, 5, 0, 0}, 3, out);
  EXPECT_EQ(out, (std::vector<Peak>{{102, 104, 103, 9}}));
  try {
    MobilogramAnalysis::analyzeMobilogram(std::vector<unsigned long>{0, 1, 2}, std::vector<int>{1, 2}, 1, out);
    ADD_FAILURE() << "no error";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "x and y must have same size");
  }
}

TEST(AnalyzeMobilogram, PiecesBetweenValleys) {
  // Two peaks with a positive valley at index 5: the split lands there (y[6] = y[4]).
  std::vector<int> const y{1, 4, 8, 10, 6, 2, 6, 10, 8, 4, 1};
  auto const peaks = analyze(y, 3);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0], (Peak{0, 4, 3, 10}));
  EXPECT_EQ(peaks[1], (Peak{5, 10, 7, 10}));
  // The last piece needs more than the minimal width: its 6 values pass width 5 ...
  EXPECT_EQ(analyze(y, 5).size(), 2u);
  // ... while width 6 allows no split that close to the ends: one run over everything.
  EXPECT_EQ(analyze(y, 6), (std::vector<Peak>{{0, 10, 3, 10}}));
  // Width 5 with the last peak one value shorter: the first piece stays, the last is dropped.
  EXPECT_EQ(analyze({1, 4, 8, 10, 6, 2, 6, 10, 8, 4, 0}, 5), (std::vector<Peak>{{0, 4, 3, 10}}));
}

TEST(AnalyzeMobilogram, PeaksSeparatedByZerosAreBothKept) {
  // Baseline-separated peaks: the split falls into the zeros between them. Both pieces are built
  // from the positive runs beside it.
  std::vector<int> const y{0, 2, 6, 12, 6, 2, 0, 0, 0, 0, 3, 8, 15, 8, 3, 0};
  auto const peaks = analyze(y, 3);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0], (Peak{1, 5, 3, 12}));
  EXPECT_EQ(peaks[1], (Peak{10, 14, 12, 15}));
}

TEST(AnalyzeMobilogram, InnerPiecesAreNotTrimmed) {
  // Three peaks split at the zeros 5 and 11 (the neighbours of each are equal, so the splits stay
  // there). The middle piece keeps the zero it starts at; the last starts at the first positive
  // value after its split.
  std::vector<int> const y{1, 5, 9, 5, 1, 0, 1, 7, 11, 7, 1, 0, 1, 6, 10, 6, 1};
  EXPECT_EQ(analyze(y, 3), (std::vector<Peak>{{0, 4, 2, 9}, {5, 10, 8, 11}, {12, 16, 14, 10}}));
}

}  // namespace
}  // namespace qarn::algorithm
