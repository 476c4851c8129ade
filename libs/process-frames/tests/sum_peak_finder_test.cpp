#include <calibration-core/factories/transformator_factories.hpp>
#include <datastructures/data_frame.hpp>
#include <process-frames/new_spf.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::localMaxima;
using qarn::algorithm::NewSPF;
using qarn::algorithm::partial_sum_calculations;
using qarn::algorithm::variableWidth;
using Table = variableWidth<std::size_t>;
using Entry = Table::oneWidth;

struct Peak {
  double position;
  float height;
  double area;
};

std::vector<Peak> detect(NewSPF<>& spf, std::vector<int> const& profile, std::size_t offset) {
  std::vector<Peak> peaks;
  spf.detectPeaks(profile, offset, [&](double p, float h, double a) { peaks.push_back({p, h, a}); });
  return peaks;
}

template <class E, class F>
std::string messageOf(F f) {
  try {
    f();
  } catch (E const& e) {
    return e.what();
  }
  return "no exception";
}

// Resolution 15000 with base 0 (C0 = timeDelay): width w is used up to index 30000 w.
NewSPF<> plainFinder() { return NewSPF<>(2000.0, 2000.0, 0.25, 15000.0); }

TEST(SumPeakFinderWidths, GrowWithTheIndexLikeATimeOfFlightPeak) {
  Table t;
  t.setWidths(90001, 2000.0, 2000.0, 0.25, 15000.0, 1.0);
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0], (Entry{0, 30000, 1}));
  EXPECT_EQ(t.entries[1], (Entry{30001, 90000, 3}));
  EXPECT_EQ(t.starts, (std::vector<std::size_t>{0, 30001}));
  EXPECT_EQ(t.ends, (std::vector<std::size_t>{30000, 90000}));
  EXPECT_EQ(t.widths, (std::vector<std::size_t>{1, 3}));

  // The last range reaches beyond n - 1; n = 0 empties the table.
  t.setWidths(90002, 2000.0, 2000.0, 0.25, 15000.0, 1.0);
  EXPECT_EQ(t.entries.back(), (Entry{90001, 150000, 5}));
  t.setWidths(0, 2000.0, 2000.0, 0.25, 15000.0, 1.0);
  EXPECT_TRUE(t.entries.empty() && t.starts.empty() && t.ends.empty() && t.widths.empty());

  // A negative index origin skips the widths whose index is below 0: base -70000 / step 30000.
  t.setWidths(50000, 0.0, 7000.0, 0.1, 15000.0, 1.0);
  EXPECT_EQ(t.entries.front(), (Entry{0, 20000, 3}));
  // A factor scales the step.
  t.setWidths(10, 2000.0, 2000.0, 0.25, 15000.0, 0.5);
  EXPECT_EQ(t.entries.front(), (Entry{0, 15000, 1}));
}

TEST(SumPeakFinderWidths, RefusesTablesItCannotBuild) {
  Table t;
  // Width 201 reaches 201 * 30000 = 6030000.
  EXPECT_NO_THROW(t.setWidths(6030001, 2000.0, 2000.0, 0.25, 15000.0, 1.0));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.setWidths(6030002, 2000.0, 2000.0, 0.25, 15000.0, 1.0); }),
            "setWidths() reached maximum width.");
  EXPECT_THROW(t.setWidths(10, 2000.0, 1000.0, 0.0, 15000.0, 1.0), std::invalid_argument) << "zero time base";
  EXPECT_THROW(t.setWidths(10, NAN, 1000.0, 0.25, 15000.0, 1.0), std::invalid_argument);
  // A huge index origin is stored clamped, not converted out of range.
  t.setWidths(10, 1e300, 0.0, 1.0, 15000.0, 1.0);
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_GE(t.entries[0].end, std::size_t{1} << 62);
}

TEST(SumPeakFinder, FindsTrianglesAndFlatTopsAtTheirCentre) {
  struct Case {
    char const* what;
    std::vector<int> shape;
    double centre;  // position inside the shape
    float height;
  };
  Case const cases[] = {{"triangle", {1, 2, 3, 2, 1}, 2.0, 3.0f},
                        {"flat top of three", {1, 3, 3, 3, 1}, 2.0, 3.0f},
                        {"flat top of two", {1, 3, 3, 1}, 1.5, 3.0f},
                        {"flat top of four", {1, 4, 4, 4, 4, 1}, 2.5, 4.0f},
                        {"skewed", {1, 2, 6, 4, 1}, 2.0, 6.0f}};
  for (auto const& c : cases) {
    for (std::size_t lead : {std::size_t{0}, std::size_t{4000}}) {  // padded short profile, long profile
      // With width 1 everywhere the padding is 6 zeros: only profiles shorter than that are padded.
      if (lead == 0 && c.shape.size() >= 6) continue;
      for (std::size_t offset : {std::size_t{0}, std::size_t{1000}}) {
        SCOPED_TRACE(std::string(c.what) + ", lead " + std::to_string(lead) + ", offset " + std::to_string(offset));
        std::vector<int> profile(lead, 0);
        profile.insert(profile.end(), c.shape.begin(), c.shape.end());
        profile.resize(profile.size() + lead, 0);
        auto spf = plainFinder();
        auto const peaks = detect(spf, profile, offset);
        ASSERT_EQ(peaks.size(), 1u);
        double const expected = static_cast<double>(offset + lead) + c.centre;
        if (std::string(c.what) == "skewed") {
          EXPECT_NEAR(peaks[0].position, expected, 0.5);
        } else {
          EXPECT_DOUBLE_EQ(peaks[0].position, expected);
        }
        EXPECT_EQ(peaks[0].height, c.height);
        EXPECT_GT(peaks[0].area, 0.0);
      }
    }
  }
}

TEST(SumPeakFinder, OneElementIsOnePeakAtTheOffset) {
  auto spf = plainFinder();
  auto const peaks = detect(spf, {7}, 123);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].position, 123.0);
  EXPECT_EQ(peaks[0].height, 7.0f);
  EXPECT_EQ(peaks[0].area, 7.0);
  EXPECT_TRUE(detect(spf, {}, 0).empty());
}

TEST(SumPeakFinder, FindsGaussianPeaksAcrossTheWidthRegions) {
  // Peaks whose FWHM follows the table's model, in the width-1, width-3 and width-5 regions.
  std::vector<int> profile(200000, 0);
  std::vector<double> const centres{12000.25, 45000.5, 70000.0, 120000.75, 160000.4};
  for (double c : centres) {
    double const sigma = std::max(0.6, c / 30000.0 / 2.3548);
    for (int i = static_cast<int>(c - 8 * sigma) - 2; i <= static_cast<int>(c + 8 * sigma) + 2; ++i)
      profile[static_cast<std::size_t>(i)] += static_cast<int>(std::lround(10000.0 * std::exp(-0.5 * std::pow((i - c) / sigma, 2))));
  }
  auto spf = plainFinder();
  auto const peaks = detect(spf, profile, 0);
  ASSERT_EQ(peaks.size(), centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    EXPECT_NEAR(peaks[i].position, centres[i], 0.6) << i;
    EXPECT_GT(peaks[i].height, 5000.0f);
    EXPECT_LE(peaks[i].height, 10000.0f);
  }
}

TEST(SumPeakFinder, ProfilesThatStartBeyondTheFirstWidthRangeKeepTheirPeaks) {
  // The profile starts at index 50000, past the width-1 range [0, 30000]: that range has nothing
  // to compute and must not stop the ranges that cover the profile.
  std::vector<int> profile(6000, 0);
  for (int d = -3; d <= 3; ++d) profile[static_cast<std::size_t>(3000 + d)] = 100 - 20 * std::abs(d);
  auto spf = plainFinder();
  auto const peaks = detect(spf, profile, 50000);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0].position, 53000.0, 0.01);
  EXPECT_EQ(peaks[0].height, 100.0f);

  // A second, peak-free profile on the same thread finds nothing left from the first.
  std::vector<int> flat(6000, 5);
  EXPECT_TRUE(detect(spf, flat, 50000).empty());
}

TEST(SumPeakFinder, SumsBeyondThe32BitRange) {
  // Summed spectra: four values of 1.5e9 around the apex; the area of the window (4 values for
  // width 1) is 6e9 and the running sums must not wrap.
  std::vector<int> profile(4000, 0);
  int const big = 1500000000;
  for (std::size_t i = 2000; i < 2004; ++i) profile[i] = big;
  profile[2001] = INT_MAX;
  auto spf = plainFinder();
  auto const peaks = detect(spf, profile, 0);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].height, static_cast<float>(INT_MAX));
  EXPECT_DOUBLE_EQ(peaks[0].area, 3.0 * big + INT_MAX);
}

TEST(SumPeakFinder, RebuildsTheWidthTableOnlyForLongerProfiles) {
  auto spf = plainFinder();
  EXPECT_EQ(spf.coveredSize(), 0u);
  detect(spf, std::vector<int>(100, 1), 10);
  EXPECT_EQ(spf.coveredSize(), 5110u);
  detect(spf, std::vector<int>(50, 1), 5000);
  EXPECT_EQ(spf.coveredSize(), 5110u);
  detect(spf, std::vector<int>(200, 1), 5000);
  EXPECT_EQ(spf.coveredSize(), 10200u);
  // A table that cannot be built leaves the old one in use.
  NewSPF<> narrow(2000.0, 2000.0, 0.25, 1.0);  // width 201 reaches index 402
  EXPECT_THROW(detect(narrow, std::vector<int>(10, 1), 0), std::runtime_error);
  EXPECT_EQ(narrow.coveredSize(), 0u);
}

TEST(SumPeakFinder, TakesTheConstantsOfATimeOfFlightTransformation) {
  auto const trafo = qarn::calibration::createTransformatorTof(2000.0, 0.25, 2150.0, 4e5, 0.0);
  auto const spf = NewSPF<>::fromTransformator(*trafo, 20000.0);
  EXPECT_EQ(spf.timeDelay(), 2000.0);
  EXPECT_EQ(spf.timeBase(), 0.25);
  EXPECT_EQ(spf.C0(), 2150.0);
  EXPECT_EQ(spf.resolution(), 20000.0);
}

TEST(SumPeakFinderStages, RejectShortInput) {
  Table t;
  t.setWidths(100, 2000.0, 2000.0, 0.25, 15000.0, 1.0);
  std::vector<double> ws, d, a;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { partial_sum_calculations(std::vector<int>(5, 1), 6, 0, t, ws, d, a); }),
            "there are less y values than specified");
  partial_sum_calculations(std::vector<int>{}, 6, 0, t, ws, d, a);  // empty: nothing
  EXPECT_TRUE(ws.empty());
}

TEST(SumPeakFinderStages, PartialSumsGiveSlopesAndWindowAreas) {
  Table t;
  t.setWidths(100, 2000.0, 2000.0, 0.25, 15000.0, 1.0);  // width 1 everywhere
  std::vector<int> const y{0, 0, 1, 2, 4, 2, 1, 0, 0, 0};
  std::vector<double> ws(20, -1.0), d(20, 99.0), a(20, 99.0);
  partial_sum_calculations(y, y.size(), 0, t, ws, d, a);
  EXPECT_EQ(d.size(), 20u) << "longer vectors keep their length";
  // differences[j] = y[j+1] - y[j] for width 1, computed for j in [2, count - 3].
  // The window of width 1 fits for j in [2, count - 3]; the last two indices are 0.
  std::vector<double> const slopes{0, 0, 1, 2, -2, -1, -1, 0, 0, 0};
  std::vector<double> const window{0, 0, 7, 9, 9, 7, 3, 1, 0, 0};  // y[j-1..j+2]
  for (std::size_t j = 0; j < y.size(); ++j) {
    EXPECT_EQ(d[j], j >= 2 && j <= 7 ? slopes[j] : 0.0) << j;
    EXPECT_EQ(a[j], j >= 2 && j <= 7 ? window[j] : 0.0) << j;
  }
}

TEST(SumPeakFinderStages, MaximaAtTheProfileEndReadOnlyInsideIt) {
  // A maximum confirmed at the last index: the narrow branch would read one past the end.
  Table t;
  t.setWidths(100, 2000.0, 2000.0, 0.25, 15000.0, 1.0);
  std::vector<int> const y{0, 0, 0, 0, 0, 0, 0, 0, 5, 9};
  std::vector<double> d(10, 0.0), a(10, 0.0);
  d[8] = 1.0;
  d[9] = -1.0;
  a[9] = 12.0;
  std::vector<Peak> peaks;
  localMaxima(y, y.size(), d, a, t, 0, 0, [&](double p, float h, double ar) { peaks.push_back({p, h, ar}); });
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].position, 9.0);
  EXPECT_EQ(peaks[0].height, 9.0f);
  EXPECT_EQ(peaks[0].area, 12.0);

  // The same in a wide region (width 3 from index 0).
  Table wide;
  wide.setWidths(100, 2000.0, 2000.0 + 30001.0 * 0.25, 0.25, 15000.0, 1.0);  // index origin -30001
  ASSERT_EQ(wide.entries.front().width, 3u);
  peaks.clear();
  localMaxima(y, y.size(), d, a, wide, 0, 0, [&](double p, float h, double ar) { peaks.push_back({p, h, ar}); });
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].height, 9.0f);
}

TEST(PeakDetectionForDataFrames, KeepsPeaksAboveTheThreshold) {
  std::vector<double> positions;
  std::vector<float> heights, areas;
  auto consumer = qarn::algorithm::PeakDetectionForDataFrames<qarn::algorithm::DataFrame<int, int>>::detectPeaks(
      2.0f, positions, heights, areas);
  consumer(10.5, 2.0f, 4.0);
  consumer(11.5, 3.0f, 6.5);
  consumer(12.5, 0.0f, 1.0);
  EXPECT_EQ(positions, (std::vector<double>{11.5}));
  EXPECT_EQ(heights, (std::vector<float>{3.0f}));
  EXPECT_EQ(areas, (std::vector<float>{6.5f}));

  // Threshold 0 as in the MS/MS reader: everything higher than 0.
  auto spf = plainFinder();
  positions.clear();
  heights.clear();
  areas.clear();
  auto pick = qarn::algorithm::PeakDetectionForDataFrames<qarn::algorithm::DataFrame<int, int>>::detectPeaks(
      0.0f, positions, heights, areas);
  spf.detectPeaks(std::vector<int>{0, 1, 2, 3, 2, 1, 0, 0, 4, 0, 0, 0}, 0, pick);
  EXPECT_EQ(positions.size(), 2u);
}


TEST(SumPeakFinderStages, IntensityOnlyConsumerReadsWindowSumsAndSkipsEmptyMaxima) {
  // Narrow windows everywhere (width 1 far beyond the profile), half width 1, entry 0 at -5.
  Table t;
  t.setWidths(100, 2000.0, 2000.0, 0.25, 15000.0, 1.0);
  ASSERT_EQ(t.entries.front().width, 1u);
  std::vector<int> const p{0, 1, 4, 4, 1, 0, 1, 0};
  std::vector<double> d(8, 0.0), v(8, 0.0);
  d[2] = 2.0;
  d[3] = -2.0;  // o = t: t + 0.5 + 2 / 4 - 1 = -3
  d[5] = 1.0;
  d[6] = -1.0;  // a second maximum at 0 whose window sums are 0
  v[3] = 7.0;
  v[4] = 5.0;
  std::vector<std::pair<double, float>> found;
  localMaxima(p, p.size(), d, v, t, 1, -5, [&](double pos, float intensity) { found.emplace_back(pos, intensity); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_DOUBLE_EQ(found[0].first, -3.0);
  EXPECT_EQ(found[0].second, 7.0f);

  // The three-value consumer still sees every maximum.
  std::vector<Peak> all;
  localMaxima(p, p.size(), d, v, t, 1, -5, [&](double pos, float h, double ar) { all.push_back({pos, h, ar}); });
  ASSERT_EQ(all.size(), 2u);
  EXPECT_DOUBLE_EQ(all[1].position, 0.0);
  EXPECT_EQ(all[1].area, 0.0);

  // A single window: its middle value when positive, nothing otherwise.
  found.clear();
  std::vector<double> const none(3, 0.0);
  localMaxima(std::vector<int>{0, 5, 0}, 3, none, none, t, 1, -2, [&](double pos, float i) { found.emplace_back(pos, i); });
  localMaxima(std::vector<int>{0, 0, 0}, 3, none, none, t, 1, 7, [&](double pos, float i) { found.emplace_back(pos, i); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (std::pair<double, float>{-2.0, 5.0f}));
}

}  // namespace
