// The recalibration control: the assignment of reference masses to peaks, the window schedule, the
// fit mode by mass span and interior mass, the shift check with its log line, the fallback of the
// calibration flag, the reports (active deviations, sigma filter, assigned masses) and the errors.

#include "calibration/recalibration_control.hpp"
#include "calibration_test_support.hpp"
#include "calibrator_test_support.hpp"

#include <calibration-core/factories/halvery_constants_factory.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Calibration::Calibrant;
using Calibration::RecalibrationControl;
using Mode = ICalibrationMode::ModeId;

/// The model the peaks were converted with.
Tof const kStart{150, 4e5, 0.002};

/// The start model's masses of the flight times the truth gives the reference masses.
V measuredOf(Tof const& truth, V const& references) {
  V masses;
  modelOf(tof1Of(kStart))->RawToMass(flightTimes(tof1Of(truth), references), masses);
  return masses;
}

/// The values of the log lines that contain `key`, read after it.
std::vector<double> logValues(std::string const& log, std::string const& key) {
  std::vector<double> values;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::size_t const at = line.find(key);
    if (at != std::string::npos) values.push_back(std::stod(line.substr(at + key.size())));
  }
  return values;
}

std::size_t occurrences(std::string const& text, std::string const& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(RecalibrationControl, AssignmentTakesTheClosestPeakStrictlyInsideTheWindow) {
  RecalibrationControl const control;
  struct Case {
    char const* name;
    double window;
    V calibrants;
    V peaks;
    std::vector<std::int32_t> indices;
    V matchedPeaks;
  };
  std::vector<Case> const cases{
      // 1023 and 1025 lie exactly 976.5625 ppm from 1024: the tie goes to the lower peak.
      {"tie to the lower peak", 1000.0, {1024.0}, {1023.0, 1025.0}, {0}, {1023.0}},
      {"a peak exactly at the window is out", 976.5625, {1024.0}, {1023.0}, {-1}, {}},
      {"the closest of several", 1000.0, {1024.0}, {1023.0, 1023.8, 1024.1, 1025.0}, {2}, {1024.1}},
      // The index counts positions in the ascending order of the peaks, whatever the given order.
      {"unsorted peaks", 1000.0, {500.0, 1024.0}, {1024.1, 700.0, 500.2}, {0, 2}, {500.2, 1024.1}},
      {"one peak serves two calibrants", 1000.0, {1024.0, 1024.5}, {1024.2}, {0, 0}, {1024.2, 1024.2}},
      {"no peaks", 1000.0, {1024.0}, {}, {-1}, {}},
  };
  for (Case const& c : cases) {
    std::vector<Calibrant> calibrants;
    for (double m : c.calibrants) calibrants.emplace_back(m, 1.0);
    V peaks, masses;
    std::uint32_t const n = control.FindCalibrants(c.window, calibrants, c.peaks, peaks, masses);
    EXPECT_EQ(peaks, c.matchedPeaks) << c.name;
    EXPECT_EQ(n, c.matchedPeaks.size()) << c.name;
    for (std::size_t k = 0; k < calibrants.size(); ++k) {
      EXPECT_EQ(calibrants[k].Get_RefIndex(), c.indices[k]) << c.name;
      EXPECT_EQ(calibrants[k].IsAssigned(), c.indices[k] >= 0) << c.name;
      EXPECT_EQ(calibrants[k].Get_Status(),
                c.indices[k] >= 0 ? Calibrant::CALIB_STATUS_ASSIGNED : Calibrant::CALIB_STATUS_UNASSIGNED)
          << c.name;
    }
  }
}

TEST(RecalibrationControl, CalibrantErrorIsReportedOnlyWhenAssigned) {
  RecalibrationControl const control;
  std::vector<Calibrant> calibrants{Calibrant(1024.0, 1.0), Calibrant(2000.0, 1.0)};
  V peaks, masses;
  control.FindCalibrants(1000.0, calibrants, {1023.0}, peaks, masses);
  double error = -1.0;
  EXPECT_TRUE(calibrants[0].Get_ErrorInPPM(error));
  EXPECT_EQ(error, 976.5625);
  error = -1.0;
  EXPECT_FALSE(calibrants[1].Get_ErrorInPPM(error));
  EXPECT_EQ(error, -1.0);
}

TEST(RecalibrationControl, ReferenceMassesDropValuesNearZero) {
  RecalibrationControl control;
  control.Set_ReferenceMasses({0.0, 1e-7, 1e-5, -2.0, 500.0});
  std::vector<Calibrant> const& calibrants = control.Get_Calibrants();
  ASSERT_EQ(calibrants.size(), 3u);
  EXPECT_EQ(calibrants[0].Get_Mass(), 1e-5);
  EXPECT_EQ(calibrants[1].Get_Mass(), -2.0);
  EXPECT_EQ(calibrants[2].Get_Mass(), 500.0);
  control.Set_ReferenceMasses({700.0});
  EXPECT_EQ(control.Get_Calibrants().size(), 1u);
}

TEST(RecalibrationControl, FitModeFollowsMassSpanAndInteriorMass) {
  // The truth differs from the start in all three constants, so what a fit keeps of the start shows
  // the mode: 6 refits all three, 3 keeps c2, 2 keeps c0 and c2.
  Tof const truth{151, 4.0002e5, 0.0025};
  struct Case {
    char const* name;
    V references;
    bool flag;
    Mode expected;
  };
  std::vector<Case> const cases{
      {"span above 1000 with an interior mass", {200, 700, 1300}, false, Mode::ID_MODE_QUADRATIC_C1},
      {"span above 1000, every mass near an end", {200, 300, 1250, 1300}, false, Mode::ID_MODE_LINEAR},
      {"span above 500 up to 1000", {200, 500, 900}, false, Mode::ID_MODE_LINEAR},
      {"span of 500", {200, 400, 700}, false, Mode::ID_MODE_C1},
      {"calibration flag, span above 1000 with an interior mass", {200, 700, 1300}, true, Mode::ID_MODE_LINEAR},
      {"calibration flag, span of 500", {200, 400, 700}, true, Mode::ID_MODE_C1},
  };
  for (Case const& c : cases) {
    RecalibrationControl control;
    control.Set_NumberOfIterations(1, 30.0);
    control.Set_ReferenceMasses(c.references);
    double const c2 = c.flag ? 0.0025 : kStart.c2;  // the flag holds c2 at the calibration data value
    control.Define_CalibFlag(c.flag);
    control.Define_CalibData(c2);
    V masses = measuredOf(truth, c.references);
    ICalibrationTransformatorPtr t = modelOf(tof1Of(kStart));
    ASSERT_EQ(control.Recalibrate(masses, t), 1) << c.name;
    Fitted const f = fittedOf(t);
    switch (c.expected) {
      case Mode::ID_MODE_QUADRATIC_C1:
        EXPECT_NEAR(f.c0, truth.c0, 1e-5) << c.name;
        EXPECT_NEAR(f.C1, truth.C1, 1e-3) << c.name;
        EXPECT_NEAR(f.c2, truth.c2, 1e-9) << c.name;
        break;
      case Mode::ID_MODE_LINEAR:
        EXPECT_NE(f.c0, kStart.c0) << c.name;
        EXPECT_NE(f.C1, kStart.C1) << c.name;
        EXPECT_EQ(f.c2, c2) << c.name;
        if (c.flag) {  // c2 held at the truth's value: the line recovers the rest exactly
          EXPECT_NEAR(f.c0, truth.c0, 1e-6) << c.name;
          EXPECT_NEAR(f.C1, truth.C1, 1e-4) << c.name;
        }
        break;
      default:
        EXPECT_EQ(f.c0, kStart.c0) << c.name;
        EXPECT_NE(f.C1, kStart.C1) << c.name;
        EXPECT_EQ(f.c2, c2) << c.name;
    }
    EXPECT_EQ(f.strategy, 1) << c.name;
  }
}

TEST(RecalibrationControl, WindowShrinksToTheMinimalError) {
  V const references{200, 700, 1300};
  struct Case {
    std::uint32_t iterations;
    double minimal;
    std::vector<double> windows;
  };
  std::vector<Case> const cases{
      {5, 30.0, {320, 160, 80, 40, 30}},  // the defaults
      {7, 30.0, {320, 160, 80, 40, 30}},  // no round after the one at the minimal error
      {3, 100.0, {320, 160, 100}},
      {1, 30.0, {320}},
      {0, 30.0, {}},
  };
  for (Case const& c : cases) {
    RecalibrationControl control;
    control.Set_NumberOfIterations(c.iterations, c.minimal);
    control.Set_ReferenceMasses(references);
    V masses = measuredOf({150.5, 4e5, 0.002}, references);
    ICalibrationTransformatorPtr t = modelOf(tof1Of(kStart));
    EXPECT_EQ(control.Recalibrate(masses, t), c.iterations > 0 ? 1 : 0) << c.iterations;
    EXPECT_EQ(logValues(control.Get_Log(), "dError="), c.windows) << c.iterations;
  }
}

TEST(RecalibrationControl, LogOfOneRound) {
  RecalibrationControl control;
  control.Set_NumberOfIterations(1, 30.0);
  control.Set_ReferenceMasses({200, 700, 1300});
  V masses = measuredOf({150.5, 4e5, 0.002}, {200, 700, 1300});
  ICalibrationTransformatorPtr t = modelOf(tof1Of(kStart));
  control.Recalibrate(masses, t);
  EXPECT_EQ(control.Get_Log(),
            " No cycle\n\nReCalibration:\nStart iteration\n    iter0       dError=320  num=3\n\n RecalibResult     = 1\n");
}

TEST(RecalibrationControl, ShiftCheckRejectsAFitThatMovesAPeakTooFar) {
  // A 1 ns time offset: the fit corrects it exactly, which moves a peak at 5 Da (no calibrant near)
  // by about -565 ppm, more than the 320 ppm initial error.
  V const references{200, 700, 1300};
  V masses = measuredOf({151, 4e5, 0.002}, references);
  masses.insert(masses.begin(), 5.0);
  for (auto const errorMode : {RecalibrationControl::ERROR_MODE_CHECK, RecalibrationControl::ERROR_MODE_NO_CHECK}) {
    RecalibrationControl control;
    control.Set_NumberOfIterations(1, 30.0);
    control.Set_ReferenceMasses(references);
    control.Set_ErrorMode(errorMode);
    V recalibrated = masses;
    ICalibrationTransformatorPtr t = modelOf(tof1Of(kStart));
    std::int32_t const result = control.Recalibrate(recalibrated, t);
    std::string const log = control.Get_Log();
    if (errorMode == RecalibrationControl::ERROR_MODE_CHECK) {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(occurrences(log, " check fail m= "), 1u) << log;
      std::istringstream line(log.substr(log.find(" check fail m= ") + 15));
      double measured = 0, moved = 0, deviation = 0, limit = 0;
      line >> measured >> moved >> deviation >> limit;
      EXPECT_EQ(measured, 5.0);
      EXPECT_NEAR(deviation, 1e6 * (moved - 5.0) / 5.0, 1e-6);
      EXPECT_LT(deviation, -320.0);
      EXPECT_EQ(limit, 320.0);
      // Nothing accepted: the masses and the transformation are the given ones.
      EXPECT_EQ(recalibrated, masses);
      EXPECT_EQ(fittedOf(t).c0, kStart.c0);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(occurrences(log, "check fail"), 0u);
      EXPECT_NEAR(fittedOf(t).c0, 151.0, 1e-5);
      for (std::size_t i = 1; i < masses.size(); ++i) EXPECT_NEAR(recalibrated[i], references[i - 1], 1e-7);
    }
  }
}

TEST(RecalibrationControl, CalibrationFlagFallsBackToTheStartWithItsQuadraticTerm) {
  // No reference mass lies near a peak: with the flag and error mode 1 the start transformation with
  // c2 replaced is accepted; without the flag nothing is.
  V const masses = measuredOf({150.5, 4e5, 0.002}, {200, 700, 1300});
  for (bool const flag : {true, false}) {
    RecalibrationControl control;
    control.Set_ReferenceMasses({3000.0});
    control.Set_ErrorMode(RecalibrationControl::ERROR_MODE_NO_CHECK);
    control.Define_CalibFlag(flag);
    control.Define_CalibData(0.004);
    V recalibrated = masses;
    ICalibrationTransformatorPtr t = modelOf(tof1Of(kStart));
    std::int32_t const result = control.Recalibrate(recalibrated, t);
    Fitted const f = fittedOf(t);
    EXPECT_EQ(f.c0, kStart.c0) << flag;
    EXPECT_EQ(f.C1, kStart.C1) << flag;
    if (flag) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(f.c2, 0.004);
      // The masses are those of the new model.
      V raw, expected;
      modelOf(tof1Of(kStart))->MassToRaw(masses, raw);
      modelOf(tof1Of({kStart.c0, kStart.C1, 0.004}))->RawToMass(raw, expected);
      for (std::size_t i = 0; i < masses.size(); ++i) EXPECT_NEAR(recalibrated[i], expected[i], 1e-9);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(f.c2, kStart.c2);
      EXPECT_EQ(recalibrated, masses);
    }
  }
}

TEST(RecalibrationControl, SigmaFilterKeepsTheSmallestMagnitudes) {
  RecalibrationControl const control;
  struct Case {
    V values;
    double fraction;
    std::vector<std::uint32_t> kept;
  };
  std::vector<Case> const cases{
      {{1.0, -5.0, 2.0, 4.0, -3.0}, 0.6, {0, 2, 4}},
      {{1.0, -5.0, 2.0, 4.0, -3.0}, 0.0, {0}},
      {{1.0, -5.0, 2.0, 4.0, -3.0}, 2.0, {0, 1, 2, 3, 4}},
      {{2.0, -2.0, 1.0}, 0.5, {0, 2}},  // on ties the later value goes
      {{}, 0.5, {}},
  };
  for (Case const& c : cases) {
    std::vector<std::uint32_t> kept{99};
    EXPECT_EQ(control.SigmaFilter(c.values, kept, c.fraction), c.kept.size());
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(RecalibrationControl, ReportsDescribeTheAcceptedFit) {
  V const references{200, 700, 1300};
  V const measured = measuredOf({151, 4.0002e5, 0.0025}, references);
  RecalibrationControl control;
  control.Set_NumberOfIterations(1, 30.0);
  control.Set_ReferenceMasses(references);
  V masses = measured;
  ICalibrationTransformatorPtr t = modelOf(tof1Of(kStart));
  ASSERT_EQ(control.Recalibrate(masses, t), 1);

  // All three calibrants were used; the refit maps the peaks onto them.
  double sum = 0.0;
  for (std::size_t i = 0; i < references.size(); ++i) {
    double const ppm = (references[i] - measured[i]) / references[i] * 1e6;
    sum += ppm * ppm;
  }
  std::uint32_t count = 0;
  double deviationMeasured = -1, deviationRecalibrated = -1;
  EXPECT_EQ(control.Get_StdDevActive(count, deviationMeasured, deviationRecalibrated, 1.0), 1);
  EXPECT_EQ(count, 3u);
  EXPECT_NEAR(deviationMeasured, std::sqrt(sum / 2.0), 1e-9);
  EXPECT_NEAR(deviationRecalibrated, 0.0, 1e-6);
  control.Get_StdDevActive(count, deviationMeasured, deviationRecalibrated, 0.67);  // keeps two
  EXPECT_EQ(count, 2u);
  control.Get_StdDevActive(count, deviationMeasured, deviationRecalibrated, 0.0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(deviationMeasured, 0.0);

  Mode mode = Mode::ID_MODE_LINEAR;
  std::uint32_t used = 0, rejected = 9, usedAgain = 0;
  double deviation = -1, limit = 0, deviationAgain = -1, measuredDeviation = -1;
  EXPECT_EQ(control.Get_ActiveMethod(mode, used, rejected, usedAgain, deviation, limit, deviationAgain, measuredDeviation), 1);
  EXPECT_EQ(static_cast<int>(mode), 0);
  EXPECT_EQ(used, 3u);
  EXPECT_EQ(rejected, 0u);
  EXPECT_EQ(usedAgain, 3u);
  EXPECT_EQ(limit, 10.0);
  EXPECT_NEAR(measuredDeviation, std::sqrt(sum / 2.0), 1e-9);

  V before, after, reference, difference;
  std::vector<std::uint32_t> index;
  double mean = -1;
  control.Get_AssignedMasses(50.0, before, after, reference, index, difference, mean);
  EXPECT_EQ(before, measured);
  EXPECT_EQ(reference, references);
  EXPECT_EQ(index, (std::vector<std::uint32_t>{0, 1, 2}));
  double meanAbs = 0.0;
  for (std::size_t i = 0; i < references.size(); ++i) {
    EXPECT_NEAR(after[i], references[i], 1e-7);
    EXPECT_EQ(difference[i], references[i] - after[i]);
    meanAbs += std::fabs(difference[i]) / 3.0;
  }
  EXPECT_NEAR(mean, meanAbs, 1e-15);
}

TEST(RecalibrationControl, OneActiveCalibrantHasNoDeviation) {
  RecalibrationControl control;
  control.Set_NumberOfIterations(1, 30.0);
  control.Set_ReferenceMasses({700.0});
  V masses = measuredOf({150.5, 4e5, 0.002}, {700.0});
  ICalibrationTransformatorPtr t = modelOf(tof1Of(kStart));
  ASSERT_EQ(control.Recalibrate(masses, t), 1);
  std::uint32_t count = 0;
  double deviationMeasured = -1, deviationRecalibrated = -1;
  control.Get_StdDevActive(count, deviationMeasured, deviationRecalibrated, 1.0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(deviationMeasured, 0.0);
  EXPECT_EQ(deviationRecalibrated, 0.0);
}

TEST(RecalibrationControl, Errors) {
  std::string const nullPointer = "clone(boost::shared_ptr<T>) expects a non-null pointer";
  RecalibrationControl control;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { control.Set_Calibrator(ICalibrationTransformatorPtr()); }), nullPointer);
  ICalibrationTransformatorPtr none;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { control.Get_Calibrator(none); }), nullPointer);
  V masses{100.0, 200.0};
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { control.Recalibrate(masses); }), nullPointer);

  // A strategy without recalibration mode: refused before the log gets a line.
  ICalibrationTransformatorPtr trap(
      createTransformator(createCalibrationConstantsFunctionalHalvery(0.0, 1.0), createCalibrationConstantsPhysicalHalvery()).release());
  EXPECT_EQ(messageOf<std::runtime_error>([&] { control.Recalibrate(masses, trap); }),
            "unsupported calibration mode for recalibration");
  EXPECT_EQ(control.Get_Log(), "");

  // The calibration flag needs TOF1 constants: the error passes out, the caller's masses and
  // transformation stay as they were.
  RecalibrationControl flagged;
  flagged.Define_CalibFlag(true);
  flagged.Set_ReferenceMasses({200, 700, 1300});
  ICalibrationTransformatorPtr tof2 = modelOf(tof2Of({150, 4e5, 0.002, 0, 0}));
  ICalibrationTransformatorPtr const given = tof2;
  V tof2Masses;
  tof2->RawToMass(flightTimes(tof2Of({150.5, 4e5, 0.002, 0, 0}), {200, 700, 1300}), tof2Masses);
  V const before = tof2Masses;
  EXPECT_NE(messageOf<std::invalid_argument>([&] { flagged.Recalibrate(tof2Masses, tof2); }).find("ICalibrationConstantsFunctionalTOF1"),
            std::string::npos);
  EXPECT_EQ(tof2Masses, before);
  EXPECT_EQ(tof2, given);
}

TEST(RecalibrationControl, SingleFitWithoutCalibratorLeavesTheTransformation) {
  RecalibrationControl const control;
  ICalibrationTransformatorPtr t = modelOf(compensatedTOF1(150, 4e5, 0.002));  // strategy 9: no calibrator
  ICalibrationTransformatorPtr const given = t;
  V const references{200, 700, 1300};
  EXPECT_FALSE(control.Calibrate(t, Mode::ID_MODE_LINEAR, flightTimes(tof1Of({151, 4e5, 0.002}), references), references));
  EXPECT_EQ(t, given);
  ICalibrationTransformatorPtr tof = modelOf(tof1Of(kStart));
  EXPECT_TRUE(control.Calibrate(tof, Mode::ID_MODE_LINEAR, flightTimes(tof1Of({151, 4e5, 0.002}), references), references));
  EXPECT_NEAR(fittedOf(tof).c0, 151.0, 1e-6);
}

}  // namespace
}  // namespace qarn::calibration::test
