/*
 * Tests the steps around calibrant selection: turning retention time windows into spectrum indices
 * and reference masses into m/z intervals, picking the best peak per interval, and averaging the
 * peaks of each reference. The helpers differ in details that are easy to confuse, and the cases
 * pin them: whether a bound is inclusive, whether a tolerance is a half or a full width, and
 * whether an output is appended to or replaced. The averaging test reuses the three-peak fixture
 * of the variance test, so their expected numbers belong together.
 */
#include "log_capture.hpp"
#include "recording_parameter_set.hpp"

#include <lcms-calibration/detail/calibrant_windows.hpp>
#include <lcms-calibration/detail/find_largest_item.hpp>
#include <lcms-calibration/lcms_calibration.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace details_lcmscalibration;
using test::capturedLog;
using Window = std::pair<std::uint64_t, std::uint64_t>;

logging::Logger logger() { return logging::Logger::getLogger("qarn.algorithm.LcmsCalibration"); }

// Start of an error line, made of the level and the logger name; it has to agree with the name
// used in logger().
std::string const kLine = "[ERROR] qarn.algorithm.LcmsCalibration: ";

// The result runs from the first spectrum at or after the start to the last one at or before the
// end, both included. A window reaching beyond the run is clipped: 99.0..100.6 gives 0..2. Start
// and end may be equal if a spectrum lies exactly there.
TEST(CalibrantWindow, Cases) {
  // These values are exact in float, so comparing them with double window limits is a true test of
  // equality at the bounds.
  std::vector<float> const rt{99.5f, 100.0f, 100.5f, 101.0f};
  struct Case {
    double start, end;
    bool found;
    Window indices;
    std::string error;
  };
  Case const cases[] = {
      {100.0, 100.0, true, {1, 1}, ""},
      {99.0, 100.6, true, {0, 2}, ""},
      {100.0, 100.5, true, {1, 2}, ""},  // a spectrum exactly at the end belongs to the window
      {100.2, 500.0, true, {2, 3}, ""},  // ends at the last spectrum
      {100.1, 100.2, false, {7, 7},
       "No calibrant spectra found because the defined RT window is too narrow and doesn't contain a spectrum"},
      {101.5, 200.0, false, {7, 7},
       "No calibrant spectra found because the defined RT window is not within the LCMS time scale"},
      {200.0, 100.0, false, {7, 7}, "RTStart 200 must be < RTEnd 100"},
  };
  auto log = logger();
  for (Case const& c : cases) {
    // The run has indices 0 to 3, so 7 cannot be a result; the failing cases expect it unchanged.
    Window indices{7, 7};
    bool found = false;
    std::string const out = capturedLog([&] { found = indicesOfCalibrantWindow(log, rt, {c.start, c.end}, indices); });
    EXPECT_EQ(found, c.found) << c.start << ".." << c.end;
    EXPECT_EQ(indices, c.indices) << c.start << ".." << c.end;
    if (!c.error.empty()) {
      EXPECT_NE(out.find(kLine + c.error + "\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("[ERROR]"), std::string::npos) << out;
    }
  }
  Window indices{7, 7};
  // An empty run also returns false, but without the error line that the other failures write.
  std::string const out = capturedLog([&] { EXPECT_FALSE(indicesOfCalibrantWindow(log, {}, {0.0, 1.0}, indices)); });
  EXPECT_EQ(out, "") << "an empty run gives no line";
}

// Gives the same answer at each poll until the test changes the flag, so one body can be run
// cancelled and then uncancelled.
class Callback : public mavo::IAlgorithmCallback {
public:
  bool cancel = false;
  bool cancellationRequested() const override { return cancel; }
  void reportProgress(double) const override {}
  void reportEvent(mavo::ProcessingEvent const&) const override {}
};

struct NoCharacteristics {};
using Body = LCMSCalibration<LCMSSpectrumTable, LCMSSpectrumTable, NoCharacteristics>;

// The reference lists copy the shape of the lower boundaries, one mass per boundary, so the number
// of lists and their lengths agree. The mass itself is the same everywhere and has no influence on
// the expected windows.
Body segmentFreeBody(std::vector<std::vector<float>> const& lower, std::vector<std::vector<float>> const& upper) {
  test::RecordingParameterSet set;
  Body::getParameterDefinition(set);
  std::vector<std::vector<double>> masses;
  for (auto const& l : lower) masses.push_back(std::vector<double>(l.size(), 500.0));
  set.set("refMZ", masses);
  set.set("segmentFreeCalibration", true);
  set.set("segmentFreeLowerRtBoundaries", lower);
  set.set("segmentFreeUpperRtBoundaries", upper);
  Body body;
  body.setParameters(set);
  return body;
}

TEST(SegmentFreeWindows, OnePairPerBoundary) {
  std::vector<float> const rt{10.f, 20.f, 30.f, 40.f, 50.f};
  Body body = segmentFreeBody({{10.f, 25.f}, {35.f}}, {{20.f, 50.f}, {60.f}});
  auto log = logger();
  // The outer level follows the reference lists, the inner one their boundaries. The window 25..50
  // starts at the next spectrum, 30, and gives {2, 4}; 35..60 goes past the end of the run and is
  // clipped to {3, 4}.
  EXPECT_EQ(body.getSpectraIndicesFromRtRanges(log, rt),
            (std::vector<std::vector<Window>>{{{0, 1}, {2, 4}}, {{3, 4}}}));
}

TEST(SegmentFreeWindows, OutsideTheRunOrCancelledGivesNothing) {
  std::vector<float> const rt{10.f, 20.f, 30.f};
  auto log = logger();
  // The first window, 10..20, would be valid. The second starts after the last spectrum at 30, and
  // this one failure makes the whole result empty.
  Body outside = segmentFreeBody({{10.f, 100.f}}, {{20.f, 200.f}});
  std::string const out = capturedLog([&] { EXPECT_TRUE(outside.getSpectraIndicesFromRtRanges(log, rt).empty()); });
  EXPECT_NE(out.find("[INFO ] qarn.algorithm.LcmsCalibration: no calibration possible because RT window for calibrants is "
                     "outside the RT range of the data\n"),
            std::string::npos)
      << out;

  // Both limits lie inside the run, so an empty result can come from the cancellation alone.
  Body cancelled = segmentFreeBody({{10.f, 15.f}}, {{20.f, 30.f}});
  Callback callback;
  callback.cancel = true;
  cancelled.setAlgorithmCallbackInfo(&callback);
  std::string const out2 = capturedLog([&] { EXPECT_TRUE(cancelled.getSpectraIndicesFromRtRanges(log, rt).empty()); });
  EXPECT_NE(out2.find("[DEBUG] qarn.algorithm.LcmsCalibration: lcms-calibration cancelled.\n"), std::string::npos) << out2;
  // The body asks the callback anew on each call and keeps no cancelled state, so the same body
  // now delivers its one list.
  callback.cancel = false;
  EXPECT_EQ(cancelled.getSpectraIndicesFromRtRanges(log, rt).size(), 1u);
}

// The tolerance applies to each side of the mass: 10 ppm of 500 is 0.005, giving 499.995..500.005.
// New intervals are appended in the order of the masses, the existing one stays in front, and an
// empty list adds nothing. A tolerance in points cannot be turned into an m/z interval and throws.
TEST(ReferenceIntervals, PerUnitAndAppended) {
  std::vector<ClosedInterval<double>> intervals{{1.0, 2.0}};
  intervalsForReferencePeaks({500.0}, {MassToleranceUnit::ppm, 10.0}, intervals);
  intervalsForReferencePeaks({500.0, 600.0}, {MassToleranceUnit::Da, 0.01}, intervals);
  intervalsForReferencePeaks({}, {MassToleranceUnit::Da, 0.01}, intervals);
  ASSERT_EQ(intervals.size(), 4u);
  EXPECT_EQ(intervals[0], (ClosedInterval<double>{1.0, 2.0}));
  EXPECT_NEAR(intervals[1].lower, 499.995, 1e-12);
  EXPECT_NEAR(intervals[1].upper, 500.005, 1e-12);
  EXPECT_EQ(intervals[2], (ClosedInterval<double>{499.99, 500.01}));
  EXPECT_EQ(intervals[3], (ClosedInterval<double>{599.99, 600.01}));
  EXPECT_THROW(intervalsForReferencePeaks({500.0}, {MassToleranceUnit::points, 1.0}, intervals), std::runtime_error);
}

TEST(MergedWindows, AbsoluteAndPpm) {
  using R = utils::MZRangesFromReferenceLists;
  std::vector<std::pair<double, double>> ranges{{1.0, 2.0}};
  // Here the value is the full width, 0.005 on each side, unlike in intervalsForReferencePeaks.
  // The masses of both lists are pooled and sorted: 99.995..100.005 and 99.999..100.009 overlap
  // and merge into 99.995..100.009, while 200 stays separate. The initial {1, 2} is gone, so the
  // output is replaced.
  R::mz_ranges_from_reference_lists(R::absolute, 0.01, {{200.0, 100.0}, {100.004}}, ranges);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_NEAR(ranges[0].first, 99.995, 1e-12);
  EXPECT_NEAR(ranges[0].second, 100.009, 1e-12);
  EXPECT_NEAR(ranges[1].first, 199.995, 1e-12);
  EXPECT_NEAR(ranges[1].second, 200.005, 1e-12);
  // 20 ppm wide windows: 10 ppm each side.
  R::mz_ranges_from_reference_lists(R::ppm, 20.0, {{1000.0, 1000.015, 2000.0}}, ranges);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_NEAR(ranges[0].first, 999.99, 1e-9);
  // The merged window ends at the upper limit of the second mass, whose 10 ppm are taken from
  // 1000.015 itself: 0.01000015.
  EXPECT_NEAR(ranges[0].second, 1000.015 + 0.01000015, 1e-9);
  EXPECT_NEAR(ranges[1].first, 1999.98, 1e-9);
  // Without reference lists the previous windows are cleared, not kept.
  R::mz_ranges_from_reference_lists(R::ppm, 20.0, {}, ranges);
  EXPECT_TRUE(ranges.empty());
}

using Peaks = CalibrantPeakTable;

// The index column is derived from the mass and the retention time is non-zero, so a test can tell
// whether a whole row was copied and tell it from a zero row.
Peaks peaks(std::vector<std::pair<double, float>> const& mzIntensity) {
  Peaks t;
  for (auto const& [mz, intensity] : mzIntensity) t.push_back(Peaks::row_type(1.0, mz, mz * 10, intensity));
  return t;
}

TEST(BestPeak, IntensityAgainstDistance) {
  struct Case {
    std::vector<std::pair<double, float>> peaks;
    double chosenMz;
  };
  Case const cases[] = {
      {{{499.999, 900.f}, {500.0005, 1000.f}}, 500.0005},  // comparable, closer to the centre
      {{{499.999, 1000.f}, {500.004, 1300.f}}, 500.004},   // more than 1.25 times as intense
      {{{499.999, 1000.f}, {500.004, 1200.f}}, 499.999},   // neither
      {{{499.999, 1000.f}, {500.001, 1100.f}}, 500.001},   // equal distance: the more intense
      {{{499.999, 1000.f}, {500.001, 1000.f}}, 499.999},   // equal distance and intensity: the first
      {{{499.98, 5000.f}, {499.995, 100.f}, {500.0, 90.f}}, 500.0},  // outside the interval does not count
  };
  std::vector<ClosedInterval<double>> const intervals{{499.99, 500.01}};
  for (Case const& c : cases) {
    Peaks out;
    // With the ratio 0.8, two peaks are comparable if the weaker has at least 80 % of the stronger
    // one's intensity, and then the one closer to the centre wins. 1000 / 1300 is 0.77, so the
    // more intense peak wins in spite of its distance; 1000 / 1200 is 0.83, so the closer one
    // does. In the last case 5000 lies outside, and 90 beats 100 by being at the centre.
    utils::findLargestItemInIntervalsAscSortedX<tags::MZ, tags::Intensity>(peaks(c.peaks), intervals, out, 0.8, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.getColumn<tags::MZ>()[0], c.chosenMz);
    EXPECT_EQ(out.getColumn<tags::Index>()[0], c.chosenMz * 10) << "all columns of the row";
  }
}

TEST(BestPeak, EmptyIntervalsGiveZeroRowsOrNothing) {
  Peaks const table = peaks({{100.0, 10.f}, {200.01, 50.f}, {300.0, 20.f}});
  // The second interval's only peak lies exactly on its upper bound.
  std::vector<ClosedInterval<double>> const intervals{{99.99, 100.01}, {199.99, 200.01}, {250.0, 260.0}, {299.99, 300.01}};
  Peaks withEmpty;
  // With the last argument true, an empty interval yields a row of zeros, so row i always belongs
  // to interval i. With false such rows are left out, and that link is lost.
  utils::findLargestItemInIntervalsAscSortedX<tags::MZ, tags::Intensity>(table, intervals, withEmpty, 0.8, true);
  ASSERT_EQ(withEmpty.size(), 4u);
  EXPECT_EQ(withEmpty.getColumn<tags::MZ>(), (std::vector<double>{100.0, 0.0, 0.0, 300.0}));
  EXPECT_EQ(withEmpty.getColumn<tags::Intensity>()[1], 0.f);
  EXPECT_EQ(withEmpty.getColumn<tags::RT>()[2], 0.0);
  Peaks withoutEmpty;
  utils::findLargestItemInIntervalsAscSortedX<tags::MZ, tags::Intensity>(table, intervals, withoutEmpty, 0.8, false);
  EXPECT_EQ(withoutEmpty.getColumn<tags::MZ>(), (std::vector<double>{100.0, 300.0}));
  Peaks none;
  // Even a table without peaks gives one zero row per interval.
  utils::findLargestItemInIntervalsAscSortedX<tags::MZ, tags::Intensity>(Peaks{}, intervals, none, 0.8, true);
  EXPECT_EQ(none.size(), 4u);
}

TEST(WeightedVarianceOfMean, HandComputedFixtures) {
  // Equal weights reduce to the squared standard error s^2 / n: values 1 and 3 give 2 / 2 = 1.
  std::vector<double> const x{1.0, 3.0};
  std::vector<float> const w{1.f, 1.f};
  EXPECT_DOUBLE_EQ(math::weightedVarianceOfMeanCochran(x, w), 1.0);
  // Weights 1000, 2000, 500 at 500.0, 500.002, 499.999: weighted mean 500.001, by hand
  // n / ((n-1) W^2) (sum e^2 - 2 xbar sum e d + xbar^2 sum d^2) = 7.346864e-07.
  std::vector<double> const x3{500.0, 500.002, 499.999};
  std::vector<float> const w3{1000.f, 2000.f, 500.f};
  // Weight times distance from the mean is -1, 2 and -1; the squares add up to 6, and 6 * 3 / (2 *
  // 3500^2) is about 7.35e-07. The three sums in the formula are near 2.9e11 and almost cancel to
  // leave that 6, so the last digits depend on the order of evaluation, which matters at this
  // tolerance.
  EXPECT_NEAR(math::weightedVarianceOfMeanCochran(x3, w3), 7.346864e-07, 1e-12);
}

TEST(WeightedVarianceOfMean, LogicErrorsInOrder) {
  auto const messageOf = [](std::vector<double> const& x, std::vector<float> const& w) -> std::string {
    try {
      math::weightedVarianceOfMeanCochran(x, w);
    } catch (std::logic_error const& e) {
      return e.what();
    }
    return "(none)";
  };
  // One value with three weights breaks both rules. The expected message shows that the minimum
  // size is tested before the lengths are compared.
  EXPECT_EQ(messageOf({1.0}, {1.f, 2.f, 3.f}), "weightedVarianceOfMean: x.size() must be > 1");
  EXPECT_EQ(messageOf({}, {}), "weightedVarianceOfMean: x.size() must be > 1");
  EXPECT_EQ(messageOf({1.0, 2.0}, {1.f}), "weightedVarianceOfMean: x.size() != w.size()");
}

TEST(Averaging, WeightedMeansLargestIntensityAndNaNRows) {
  // Table 1 stays empty on purpose: its reference must still get a row, so that row numbers keep
  // matching reference indices.
  std::vector<CalibrantPeakTable> tables(3);
  tables[0].push_back(CalibrantPeakTable::row_type(10.0, 500.0, 1000.0, 1000.f));
  tables[0].push_back(CalibrantPeakTable::row_type(11.0, 500.002, 1004.0, 2000.f));
  tables[0].push_back(CalibrantPeakTable::row_type(12.0, 499.999, 998.0, 500.f));
  tables[2].push_back(CalibrantPeakTable::row_type(10.0, 700.0, 1400.0, 300.f));

  AveragedCalibrantTable plain;
  averagePeaksForPrimaryCalibration(tables, plain);
  ASSERT_EQ(plain.size(), 3u);
  auto const& sd = plain.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>();
  EXPECT_NEAR(plain.getColumn<tags::MZ>()[0], 500.001, 1e-9);
  // The index is weighted by intensity like the mass and comes to 1002. The intensity below is the
  // largest one, 2000, not a mean.
  EXPECT_NEAR(plain.getColumn<tags::Index>()[0], (1000.0 * 1000 + 1004.0 * 2000 + 998.0 * 500) / 3500.0, 1e-9);
  EXPECT_EQ(plain.getColumn<tags::Intensity>()[0], 2000.f);
  // The masses and weights are those of the variance fixture, and the reported deviation is the
  // square root of that variance.
  EXPECT_NEAR(sd[0], std::sqrt(7.346864e-07), 1e-9);
  // NaN compares unequal to itself, so the row of the empty table needs isnan; an EXPECT_EQ could
  // not succeed.
  EXPECT_TRUE(std::isnan(sd[1]) && std::isnan(plain.getColumn<tags::MZ>()[1]) &&
              std::isnan(plain.getColumn<tags::Index>()[1]) && std::isnan(plain.getColumn<tags::Intensity>()[1]));
  EXPECT_EQ(plain.getColumn<tags::MZ>()[2], 700.0);
  EXPECT_TRUE(std::isnan(sd[2])) << "one peak has no standard deviation";

  AveragedCalibrantTableRT withRt;
  withRt.push_back(AveragedCalibrantTableRT::row_type(1, 2, 3, 4, 5));  // replaced
  averagePeaksForPrimaryCalibration(tables, withRt);
  ASSERT_EQ(withRt.size(), 3u);
  // Retention times are not averaged: the column is 0 in each row, including that of the empty
  // table, although the input peaks have times from 10 to 12.
  EXPECT_EQ(withRt.getColumn<tags::RT>(), (std::vector<double>{0.0, 0.0, 0.0}));
  EXPECT_EQ(withRt.getColumn<tags::Intensity>()[2], 300.f);
}

}  // namespace
}  // namespace qarn::algorithm
