/*
 * Exercises the building blocks of segment-free calibration one at a time: choosing a peak in a
 * mass window, keeping consecutive spectra, filtering by intensity, averaging to a reference, and
 * correcting for temperature. Each test calls its function directly on small hand-made or
 * synthetic tables, so the expected numbers can be worked out by hand. The tests share no mutable
 * state; they have in common the logger, the selection limits and a few builders for peaks and
 * calibrations.
 */
#include "calibrant_fixtures.hpp"
#include "log_capture.hpp"
#include "synthetic_spectra.hpp"

#include <lcms-calibration/detail/calibrant_windows.hpp>
#include <lcms-calibration/detail/primary_calibration.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace detail_segment_free_calibration;
using calibration::ICalibrationTransformatorPtr;
using test::capturedLog;
using U64s = std::vector<std::uint64_t>;

// The name is part of the text that the captured warning is compared with, so changing it here
// breaks that comparison.
logging::Logger logger() { return logging::Logger::getLogger("qarn.algorithm.LcmsCalibration"); }

// The default limits let an intensity of 1000 pass, so a case has to change only the limit it is
// about. The 5 is the block length that the search per reference mass starts from.
fixedSelectionCriteria limits(double threshold = 100.0, double saturation = 1e9) {
  fixedSelectionCriteria c;
  c.intensityThreshold = threshold;
  c.saturationIntensity = saturation;
  c.minimalNumberOfMatchingSpectra = 5;
  return c;
}

TEST(MostIntensePeak, HalfOpenWindowAndLimits) {
  std::vector<double> const mz{499.99, 500.0, 500.005, 500.02};
  struct Case {
    std::vector<float> intensity;
    // Although the type is a closed interval, the search leaves out a peak exactly on the upper
    // end: with 499.995 to 500.005 the peak at 500.005 loses to the weaker one at 500.0. Moving
    // the end to 500.0051 lets it in.
    ClosedInterval<double> window;
    fixedSelectionCriteria criteria;
    std::optional<std::size_t> expected;
  };
  // Both intensity limits are exclusive: 100 at a threshold of 100 and 1000 at a saturation of
  // 1000 are refused. The 5000 peak lies outside the window in those two cases, so it cannot be
  // returned instead.
  Case const cases[] = {
      {{10.f, 1000.f, 5000.f, 10.f}, {499.995, 500.005}, limits(), 1},  // the peak on the upper end is outside
      {{10.f, 1000.f, 5000.f, 10.f}, {499.995, 500.0051}, limits(), 2},
      {{10.f, 1000.f, 1000.f, 10.f}, {499.995, 500.01}, limits(), 1},     // the first of equal ones
      {{10.f, 1000.f, 5000.f, 10.f}, {500.006, 500.01}, limits(), std::nullopt},  // empty, a peak directly above
      {{10.f, 100.f, 5000.f, 10.f}, {499.995, 500.001}, limits(), std::nullopt},  // at the threshold
      {{10.f, 1000.f, 5000.f, 10.f}, {499.995, 500.001}, limits(100.0, 1000.0), std::nullopt},  // at saturation
      {{10.f, 1000.f, 5000.f, 10.f}, {600.0, 700.0}, limits(), std::nullopt},  // nothing at or above
  };
  for (Case const& c : cases)
    EXPECT_EQ(getIndexOfMaxIntensePeak(logger(), mz, c.intensity, c.window, c.criteria), c.expected)
        << c.window.lower << ".." << c.window.upper;
  std::string const out = capturedLog([&] {
    // The window is inverted, its lower end above its upper one. All four intensities are within
    // the limits, so the empty result can come only from the window.
    EXPECT_EQ(getIndexOfMaxIntensePeak(logger(), mz, std::vector<float>(4, 1000.f), {500.01, 499.0}, limits()), std::nullopt);
  });
  EXPECT_NE(out.find("[WARN ] qarn.algorithm.LcmsCalibration: Mz tolerance window too narrow.\n"), std::string::npos) << out;
}

// The spectrum number is stored in the first and the last field, and spectraOf reads it back
// through index. This lets the block test compare plain lists of spectrum numbers.
std::vector<ConsideredPeak> peaksOf(U64s const& spectra) {
  std::vector<ConsideredPeak> peaks;
  for (std::uint64_t const s : spectra) peaks.push_back({static_cast<double>(s), 500.0, 1000.f, static_cast<double>(s)});
  return peaks;
}

U64s spectraOf(std::vector<ConsideredPeak> const& peaks) {
  U64s s;
  for (auto const& p : peaks) s.push_back(static_cast<std::uint64_t>(p.index));
  return s;
}

// With a minimal length of 5, the run 1 to 4 is dropped and 10 to 15 is kept whole, not cut to
// five. The block count is logged for the empty input too.
TEST(ConsecutiveBlocks, EveryBlockOfAtLeastTheMinimalLength) {
  auto log = logger();
  struct Case {
    U64s spectra;
    U64s kept;
  };
  Case const cases[] = {
      {{3, 4, 5, 6, 7, 20, 21}, {3, 4, 5, 6, 7}},
      // A longer block closed by a gap is kept as well (it was dropped when only blocks of exactly
      // the minimal length counted).
      {{3, 4, 5, 6, 7, 8, 20, 21, 22, 23, 24}, {3, 4, 5, 6, 7, 8, 20, 21, 22, 23, 24}},
      {{1, 2, 3, 4, 10, 11, 12, 13, 14, 15}, {10, 11, 12, 13, 14, 15}},
      {{}, {}},
  };
  for (Case const& c : cases) {
    std::string const out = capturedLog([&] {
      EXPECT_EQ(spectraOf(findConsecutivelyOccuringPeaks(log, c.spectra, peaksOf(c.spectra), 5)), c.kept);
    });
    EXPECT_NE(out.find("Number of consecutive blocks = "), std::string::npos);
  }
}

TEST(IntensityFilter, PortionOfTheTruncatedMaximum) {
  std::vector<CalibrantPeakTable> tables(3);
  for (float v : {1000.7f, 150.f, 300.f}) tables[0].push_back(CalibrantPeakTable::row_type(1.0, 500.0, 10.0, v));
  // Above 2^31: the maximum is truncated in double, without overflow.
  for (float v : {5e9f, 2e9f, 1e9f}) tables[2].push_back(CalibrantPeakTable::row_type(1.0, 600.0, 10.0, v));
  // The first table has a limit of 0.2 * 1000 = 200, so 150 goes and 300 stays. The empty table
  // keeps its place, so positions in the result still match those in the input.
  auto const filtered = filterCalibrantPeakList(tables, 0.2);
  ASSERT_EQ(filtered.size(), 3u);
  EXPECT_EQ(filtered[0].getColumn<tags::Intensity>(), (std::vector<float>{1000.7f, 300.f}));
  EXPECT_TRUE(filtered[1].empty());
  // Here the limit is 0.2 * 5e9 = 1e9, and the peak of exactly 1e9 is kept: the limit is
  // inclusive. A portion of 0.3 raises it to 1.5e9 and drops that peak.
  EXPECT_EQ(filtered[2].getColumn<tags::Intensity>(), (std::vector<float>{5e9f, 2e9f, 1e9f}));
  EXPECT_EQ(filterCalibrantPeakList(tables, 0.3)[2].getColumn<tags::Intensity>(), (std::vector<float>{5e9f, 2e9f}));
}

TEST(AverageReference, UnweightedMeansCarriedToTheReferenceCalibration) {
  auto const measured = test::tof2Model(150.0, 4e5, 0.002);
  auto const reference = test::tof2Model(150.2, 4e5, 0.002);
  AveragedCalibrantTable averaged;
  // The rows and retention times start with ordinary numbers, so a NaN found later was written by
  // the call, and a -1 still there was left alone.
  for (int i = 0; i < 3; ++i) averaged.push_back(AveragedCalibrantTable::row_type(1, 2, 3, 4));
  std::vector<double> rts{-1.0, -1.0, -1.0};

  CalibrantPeakTable table;
  table.push_back(CalibrantPeakTable::row_type(10.0, 500.0, 100.0, 1000.f));
  table.push_back(CalibrantPeakTable::row_type(12.0, 500.004, 104.0, 3000.f));
  setAverageReferenceAt(table, measured.get(), *reference, averaged, rts, 0);
  // The plain mean of 500.0 and 500.004 is 500.002; weighting by intensity would give 500.003.
  // That mass is turned into an index under the measuring calibration and read back under the
  // reference.
  EXPECT_DOUBLE_EQ(averaged.getColumn<tags::MZ>()[0], reference->DIndexToMass(measured->MassToDIndex(500.002)));
  // The mean index, measured under `measured`, carried to the reference's index axis.
  EXPECT_DOUBLE_EQ(averaged.getColumn<tags::Index>()[0], reference->MassToDIndex(measured->DIndexToMass(102.0)));
  EXPECT_NE(averaged.getColumn<tags::Index>()[0], 102.0);
  // The intensity is the larger of the two, not their mean of 2000.
  EXPECT_EQ(averaged.getColumn<tags::Intensity>()[0], 3000.f);
  // Unlike the mean itself, its standard deviation is weighted, with the intensities as weights.
  EXPECT_DOUBLE_EQ(averaged.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>()[0],
                   std::sqrt(qarn::math::weightedVarianceOfMeanCochran(table.getColumn<tags::MZ>(), table.getColumn<tags::Intensity>())));
  EXPECT_EQ(rts[0], 11.0);

  CalibrantPeakTable one;
  one.push_back(CalibrantPeakTable::row_type(10.0, 500.0, 100.0, 1000.f));
  setAverageReferenceAt(one, measured.get(), *reference, averaged, rts, 1);
  // One peak has no spread to estimate, so the deviation is NaN, while the retention time is still
  // filled in.
  EXPECT_TRUE(std::isnan(averaged.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>()[1]));
  EXPECT_EQ(rts[1], 10.0);

  // Measured under the reference itself (no temperature compensation applies): the mean index.
  setAverageReferenceAt(table, reference.get(), *reference, averaged, rts, 1);
  // The same object serves as measuring and reference calibration, so the index must be exactly
  // 102; a round trip through mass could alter the last digits.
  EXPECT_EQ(averaged.getColumn<tags::Index>()[1], 102.0);

  // Without a measuring calibration there is no way to carry the means over, so the row is marked
  // with NaN.
  setAverageReferenceAt(table, nullptr, *reference, averaged, rts, 2);
  EXPECT_TRUE(std::isnan(averaged.getColumn<tags::MZ>()[2]) && std::isnan(averaged.getColumn<tags::Index>()[2]) &&
              std::isnan(averaged.getColumn<tags::Intensity>()[2]));
  EXPECT_EQ(rts[2], -1.0) << "the retention time stays";
  // Row 3 is one past the end of the three rows.
  EXPECT_THROW(setAverageReferenceAt(table, measured.get(), *reference, averaged, rts, 3), std::out_of_range);
}

TEST(SegmentFreePeaks, PerReferenceMassInItsOwnRange) {
  auto log = logger();
  auto const refs = test::referenceMasses(3);
  test::SyntheticRun run;
  run.references = refs;
  run.blockFirst = 10;
  run.blockLast = 29;
  LCMSSpectrumTable const table = test::makeRun(run);
  fixedSelectionCriteria criteria = limits(5000.0);
  // Seven tables go in and three must come out, one per reference mass, so the function sets the
  // size itself.
  std::vector<CalibrantPeakTable> tables(7);
  std::vector<U64s> spectra;
  MassTolerance<double> const tolerance{MassToleranceUnit::ppm, 10.0};
  // The ranges pair with the masses by position. Calibrants occur in spectra 10 to 29: the first
  // range covers all 20, the second only 15 to 19, and the third none.
  findPrimaryCalibrationPeaksForOneReferenceList(log, table, {{0, 59}, {15, 19}, {40, 50}}, refs, tables, spectra, criteria,
                                                 tolerance);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].size(), 20u);
  EXPECT_EQ(spectra[0].front(), 10u);
  EXPECT_EQ(tables[1].size(), 5u);  // minimal block min(5, 19 - 15) = 4
  EXPECT_TRUE(tables[2].empty());
  EXPECT_EQ(tables[0].getColumn<tags::RT>()[0], 11.0);
  // One range for three masses cannot be paired up and is refused.
  EXPECT_THROW(findPrimaryCalibrationPeaksForOneReferenceList(log, table, {{0, 59}}, refs, tables, spectra, criteria,
                                                              tolerance),
               std::invalid_argument);
}

// Builds a calibration that depends on temperature, differing between calls only in the
// temperatures given. Each release hands the object to the pointer that wraps it, which then owns
// it.
ICalibrationTransformatorPtr compensatedModel(std::vector<double> const& temperatures) {
  return ICalibrationTransformatorPtr(
      calibration::createTransformator(
          calibration::ICalibrationConstantsFunctionalPtr(
              calibration::createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
                  150.0, 4e5, 0.002, 0.0, 0.0, temperatures, {2.0},
                  calibration::ICalibrationConstantsFunctionalTemperatureCompensation::TEMPERATURE_COMPENSATION_REFERENCE)
                  .release()),
          calibration::createCalibrationConstantsPhysicalTOF(test::kDelay, test::kBase))
          .release());
}

TEST(CalibrantTemperatures, OneCorrectedTransformatorForTheMeanTemperature) {
  auto log = logger();
  LCMSSpectrumTable table;
  for (int i = 0; i < 4; ++i)
    table.push_back(LCMSSpectrumTable::row_type(static_cast<float>(i), i, i, LCMSPeaklist{},
                                                compensatedModel({24.0 + static_cast<double>(i)})));
  auto const reference = compensatedModel({25.0});
  // The four spectra have 24, 25, 26 and 27 degrees; spectra 1 and 2 average 25.5, half a degree
  // above the reference.
  auto const corrected = averageCalibrantSegmentTemperatures(log, table, reference, {1, 2});  // mean 25.5
  ASSERT_EQ(corrected.size(), 1u);
  double const raw = 60000.0;
  // Half a degree times the coefficient 2.0 gives a shift of 1 ppm. The absolute value leaves the
  // direction of the shift unchecked.
  EXPECT_NEAR(std::abs(corrected[0]->RawToMass(raw) / reference->RawToMass(raw) - 1.0) * 1e6, 1.0, 0.05);
  // A Fourier-transform reference gives none.
  EXPECT_TRUE(averageCalibrantSegmentTemperatures(
                  log, table, calibration::createCalibrationTransformatorFTMS(0.0, -50.0, 5e4, 1e8, 5e5, 1001u, false, 0, 0),
                  {1, 2})
                  .empty());
  // Spectra without temperature information give none, and no error.
  LCMSSpectrumTable plain;
  plain.push_back(LCMSSpectrumTable::row_type(0.f, 0, 0, LCMSPeaklist{}, test::tof2Model()));
  EXPECT_TRUE(averageCalibrantSegmentTemperatures(log, plain, reference, {0}).empty());
}

}  // namespace
}  // namespace qarn::algorithm
