// The TOF1 and TOF2 calibrators: known models recovered in the modes the recalibration uses, the
// routine each mode dispatches to (seen through what it writes and what it keeps from the start
// values), the slope-to-C1 rule, unusable slopes, the order of the data checks, and the
// monotonicity check of the result.

#include "calibration/calibrator_tof_common.hpp"
#include "calibration_test_support.hpp"
#include "calibrator_test_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/linear_constants_factory.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Mode = ICalibrationMode::ModeId;
std::string const kUnusableSlope = Calibration::detail::kUnusableSlope;

ICalibratorPtr const tof1 = createCalibratorTOF();
ICalibratorPtr const tof2 = createCalibratorTOF2();

void expectConstants(Fitted const& f, Tof const& k, double relative, std::string const& label) {
  EXPECT_NEAR(f.c0, k.c0, relative * std::fabs(k.c0) + 1e-9) << label << " (c0)";
  EXPECT_NEAR(f.C1, k.C1, relative * k.C1) << label << " (C1)";
  EXPECT_NEAR(f.c2, k.c2, relative * std::fabs(k.c2) + 1e-9) << label << " (c2)";
  EXPECT_NEAR(f.c3, k.c3, relative * std::fabs(k.c3) + 1e-12) << label << " (c3)";
  EXPECT_NEAR(f.dm, k.dm, relative * std::fabs(k.dm) + 1e-9) << label << " (dm)";
}

TEST(TofCalibrators, RecoverKnownModelsInTheRecalibrationModes) {
  struct Case {
    char const* name;
    bool secondGeneration;
    Mode mode;
    Tof truth;
    bool fallbackWithTruthShift;  // TOF2 start values carrying the true dm (and nothing else)
    double relative;
  };
  std::vector<Case> const cases{
      {"TOF1 mode 11, line", false, Mode::ID_MODE_LINEAR_C0C1, {150, 4e5}, false, 1e-9},
      {"TOF1 mode 3, line", false, Mode::ID_MODE_LINEAR, {150, 4e5}, false, 1e-9},
      {"TOF1 mode 19, parabola", false, Mode::ID_MODE_QUADRATIC_STANDARD, {150, 4e5, 0.02}, false, 1e-7},
      {"TOF2 mode 3, line on the start shift", true, Mode::ID_MODE_LINEAR, {150, 4e5, 0, 0, 2.0}, true, 1e-8},
      {"TOF2 mode 19, parabola on the start shift", true, Mode::ID_MODE_QUADRATIC_STANDARD, {150, 4e5, 0.02, 0, 2.0}, true, 1e-7},
      {"TOF2 mode 15, parabola and shift", true, Mode::ID_MODE_QUADRATIC_C1_DM, {150, 4e5, 0.02, 0, 2.5}, false, 1e-3},
      {"TOF2 mode 16, cubic and shift", true, Mode::ID_MODE_CUBIC_C1_DM, {150, 4e5, 0.02, 2e-6, 2.5}, false, 1e-3},
      {"TOF2 mode 16, cubic and negative shift", true, Mode::ID_MODE_CUBIC_C1_DM, {150, 4e5, 0.02, 2e-6, -5.0}, false, 1e-3},
  };
  for (Case const& c : cases) {
    ICalibrationConstantsFunctionalPtr const truth = c.secondGeneration ? tof2Of(c.truth) : tof1Of(c.truth);
    V const raw = flightTimes(truth, kReferenceMasses);
    ICalibrationConstantsFunctionalPtr fallback;
    if (c.fallbackWithTruthShift) fallback = tof2Of({0, 1e12, 0, 0, c.truth.dm});
    ICalibratorPtr const calibrator = c.secondGeneration ? tof2 : tof1;
    ICalibrationTransformatorPtr const result = calibrator->Calibrate(tofData(raw, kReferenceMasses, fallback), modeOf(c.mode));
    Fitted const f = fittedOf(result);
    expectConstants(f, c.truth, c.relative, c.name);
    EXPECT_EQ(f.calibMode, static_cast<int>(c.mode)) << c.name;
    EXPECT_EQ(f.strategy, c.secondGeneration ? 12 : 1) << c.name;
    // The result maps the flight times back onto the references.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      EXPECT_NEAR(result->RawToMass(raw[i]), kReferenceMasses[i], 2e-3) << c.name << " at " << kReferenceMasses[i];
    }
    // It uses the record's physical constants.
    EXPECT_NEAR(result->MassToDIndex(500.0), (result->MassToRaw(500.0) - kDelay) / kBase, 1e-6) << c.name;
  }
}

TEST(TofCalibrators, SlopeBecomesC1UnlessTheRoutineLeftItAlone) {
  Tof const start{140, 4.05e5, 0.01};
  Tof const truth{150, 4e5, 0.01};
  V const raw = flightTimes(tof1Of(truth), kReferenceMasses);
  // Mode 1 holds the slope: C1 is the start value itself, not 1e12 / sqrt(1e12 / C1)^2.
  Fitted const held = fittedOf(tof1->Calibrate(tofData(raw, kReferenceMasses, tof1Of(start)), modeOf(Mode::ID_MODE_LINEAR_C0)));
  EXPECT_EQ(bitsOf(held.C1), bitsOf(start.C1));
  EXPECT_NE(held.c0, start.c0);
  EXPECT_EQ(held.c2, start.c2);
  // Mode 2 fits the slope k with c0 and c2 held: C1 = 1e12 / k^2.
  V const slopeOnly = flightTimes(tof1Of({140, 4e5, 0.01}), kReferenceMasses);
  Fitted const fitted =
      fittedOf(tof1->Calibrate(tofData(slopeOnly, kReferenceMasses, tof1Of(start)), modeOf(Mode::ID_MODE_C1)));
  EXPECT_NEAR(fitted.C1, 4e5, 1e-6);
  EXPECT_EQ(fitted.c0, start.c0);
  EXPECT_EQ(fitted.c2, start.c2);
}

TEST(TofCalibrators, Tof1ModeDispatch) {
  Tof const start{140, 4.05e5, 0.01};
  Tof const truth{150, 4e5, 0.02};
  V const raw = flightTimes(tof1Of(truth), kReferenceMasses);
  struct Case {
    Mode mode;
    std::size_t n;
    std::function<void(Fitted const&)> check;
  };
  auto recovered = [&](Fitted const& f) { expectConstants(f, truth, 1e-7, "recovered"); };
  std::vector<Case> const cases{
      {Mode::ID_MODE_QUADRATIC_C0, 7, recovered},
      {Mode::ID_MODE_QUADRATIC_C1, 7, recovered},
      {Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR, 7, recovered},
      {Mode::ID_MODE_QUADRATIC_C1C2C0, 7, recovered},
      {Mode::ID_MODE_QUADRATIC_STANDARD, 7, recovered},
      // Two calibrants in mode 19: a straight line, c2 = 0.
      {Mode::ID_MODE_QUADRATIC_STANDARD, 2, [](Fitted const& f) { EXPECT_EQ(f.c2, 0.0); }},
      // Mode 7 with two calibrants holds c0 at the start value and fits slope and curvature.
      {Mode::ID_MODE_QUADRATIC_C1C2C0, 2, [&](Fitted const& f) { EXPECT_EQ(f.c0, start.c0); }},
      // Modes 3 and 11: a straight line, c2 = 0.
      {Mode::ID_MODE_LINEAR, 7, [](Fitted const& f) { EXPECT_EQ(f.c2, 0.0); }},
      {Mode::ID_MODE_LINEAR_C0C1, 7, [](Fitted const& f) { EXPECT_EQ(f.c2, 0.0); }},
  };
  for (Case const& c : cases) {
    V const ref = firstMasses(c.n);
    V const r(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(c.n));
    Fitted const f = fittedOf(tof1->Calibrate(tofData(r, ref, tof1Of(start)), modeOf(c.mode)));
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.n) + " calibrants");
    EXPECT_EQ(f.calibMode, static_cast<int>(c.mode));
    c.check(f);
  }

  // Time shift and time ratio of the start model (modes 12 and 13).
  V const fallbackRaw = flightTimes(tof1Of(start), kReferenceMasses);
  V shifted = fallbackRaw;
  for (double& t : shifted) t += 30.0;
  Fitted const shift = fittedOf(tof1->Calibrate(tofData(shifted, kReferenceMasses, tof1Of(start)), modeOf(Mode::ID_MODE_C0_TIMESHIFT)));
  EXPECT_NEAR(shift.c0, start.c0 + 30.0, 1e-9);
  EXPECT_EQ(bitsOf(shift.C1), bitsOf(start.C1));
  V stretched = fallbackRaw;
  for (double& t : stretched) t *= 1.001;
  Fitted const ratio =
      fittedOf(tof1->Calibrate(tofData(stretched, kReferenceMasses, tof1Of(start)), modeOf(Mode::ID_MODE_C1_TIMERATIO)));
  EXPECT_NEAR(ratio.C1, start.C1 / (1.001 * 1.001), 1e-6 * start.C1);
  EXPECT_EQ(ratio.c0, start.c0);

  // Modes the first generation does not fit; the default mode has id -1.
  std::string const unknown = "Qarn::CCO::Calibration::CalibratorTOF::ComputeFunctionalCoefficients: Unknown calibration mode";
  for (int id : {0, 8, 9, 14, 15, 16, 17, 18, 20, 21}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { tof1->Calibrate(tofData(raw, kReferenceMasses), modeOf(id)); }), unknown)
        << id;
  }
  EXPECT_EQ(messageOf<std::runtime_error>([&] { tof1->Calibrate(tofData(raw, kReferenceMasses), createCalibrationMode()); }),
            unknown);
}

TEST(TofCalibrators, IterativeModeNeedsTenCalibrants) {
  // Ten calibrants (n > 9) take the robust fit, which drops the outlier; nine take the quadratic
  // least-squares fit, which follows it.
  V ref;
  for (int i = 0; i < 10; ++i) ref.push_back(100.0 + 200.0 * i);
  Tof const truth{150, 4e5, 0.02, 0, 0};
  for (bool second : {false, true}) {
    V raw = flightTimes(second ? tof2Of(truth) : tof1Of(truth), ref);
    raw[4] += 40.0;
    ICalibratorPtr const calibrator = second ? tof2 : tof1;
    Fitted const ten = fittedOf(calibrator->Calibrate(tofData(raw, ref), modeOf(Mode::ID_MODE_ITERATIVE_REGRESSION)));
    V const ref9(ref.begin(), ref.end() - 1);
    V const raw9(raw.begin(), raw.end() - 1);
    Fitted const nine = fittedOf(calibrator->Calibrate(tofData(raw9, ref9), modeOf(Mode::ID_MODE_ITERATIVE_REGRESSION)));
    EXPECT_NEAR(ten.C1, truth.C1, 1e-6 * truth.C1) << second;
    EXPECT_GT(std::fabs(nine.C1 - truth.C1), 1e-4 * truth.C1) << second;

    // The calibrants' order does not matter.
    V shuffledRef, shuffledRaw;
    for (std::size_t i : {5u, 0u, 9u, 2u, 7u, 4u, 1u, 8u, 3u, 6u}) {
      shuffledRef.push_back(ref[i]);
      shuffledRaw.push_back(raw[i]);
    }
    Fitted const shuffled =
        fittedOf(calibrator->Calibrate(tofData(shuffledRaw, shuffledRef), modeOf(Mode::ID_MODE_ITERATIVE_REGRESSION)));
    EXPECT_NEAR(shuffled.C1, truth.C1, 1e-6 * truth.C1) << second;
  }
}

TEST(TofCalibrators, Tof2ModeDispatch) {
  Tof const start{140, 4.05e5, 0.01, 1e-6, 2.0};
  Tof const truth{150, 4e5, 0.02, 2e-6, 2.0};  // on the start shift
  V const raw = flightTimes(tof2Of(truth), kReferenceMasses);
  struct Case {
    Mode mode;
    std::size_t n;
    std::function<void(Fitted const&)> check;
  };
  std::vector<Case> const cases{
      // Mode 1: slope held, C1 exactly the start's; c2, c3, dm kept.
      {Mode::ID_MODE_LINEAR_C0, 7,
       [&](Fitted const& f) {
         EXPECT_EQ(bitsOf(f.C1), bitsOf(start.C1));
         EXPECT_NE(f.c0, start.c0);
         EXPECT_EQ(f.c2, start.c2);
         EXPECT_EQ(f.c3, start.c3);
         EXPECT_EQ(f.dm, start.dm);
       }},
      // Mode 2: the slope alone.
      {Mode::ID_MODE_C1, 7,
       [&](Fitted const& f) {
         EXPECT_NE(f.C1, start.C1);
         EXPECT_EQ(f.c0, start.c0);
         EXPECT_EQ(f.c3, start.c3);
       }},
      // Mode 3: slope and constant with c2 held at 0 in the fit; c2 and c3 keep their start values.
      {Mode::ID_MODE_LINEAR, 7,
       [&](Fitted const& f) {
         EXPECT_EQ(f.c2, start.c2);
         EXPECT_EQ(f.c3, start.c3);
         EXPECT_EQ(f.dm, start.dm);
       }},
      // Modes 5, 6, 7: c3 held at the start value during the fit, 0 in the result.
      {Mode::ID_MODE_QUADRATIC_C0, 7, [](Fitted const& f) { EXPECT_EQ(f.c3, 0.0); }},
      {Mode::ID_MODE_QUADRATIC_C1, 7, [](Fitted const& f) { EXPECT_EQ(f.c3, 0.0); }},
      {Mode::ID_MODE_QUADRATIC_C1C2C0, 7, [](Fitted const& f) { EXPECT_EQ(f.c3, 0.0); }},
      // Mode 11: a straight line, c2 and c3 zero.
      {Mode::ID_MODE_LINEAR_C0C1, 7,
       [](Fitted const& f) {
         EXPECT_EQ(f.c2, 0.0);
         EXPECT_EQ(f.c3, 0.0);
       }},
      // Mode 14 by calibrant count: 2 a line (c2 = c3 = 0); 3 a parabola keeping c3 and dm; 4 the
      // quadratic shift search keeping c3; 5 the cubic shift search.
      {Mode::ID_MODE_BY_CALIBRANT_COUNT, 2,
       [](Fitted const& f) {
         EXPECT_EQ(f.c2, 0.0);
         EXPECT_EQ(f.c3, 0.0);
       }},
      {Mode::ID_MODE_BY_CALIBRANT_COUNT, 3,
       [&](Fitted const& f) {
         EXPECT_EQ(f.c3, start.c3);
         EXPECT_EQ(f.dm, start.dm);
       }},
      {Mode::ID_MODE_BY_CALIBRANT_COUNT, 4,
       [&](Fitted const& f) {
         EXPECT_EQ(f.c3, start.c3);
         EXPECT_NE(f.dm, start.dm);
       }},
      {Mode::ID_MODE_BY_CALIBRANT_COUNT, 5,
       [&](Fitted const& f) {
         EXPECT_NE(f.c3, start.c3);
         EXPECT_NE(f.c3, 0.0);
       }},
      // Mode 15: c3 = 0 and the quadratic shift search.
      {Mode::ID_MODE_QUADRATIC_C1_DM, 7,
       [&](Fitted const& f) {
         EXPECT_EQ(f.c3, 0.0);
         EXPECT_NE(f.dm, start.dm);
       }},
      // Mode 20: no shift, no curvature: a line in sqrt(m).
      {Mode::ID_MODE_LINEAR_C0C1_UNSHIFTED, 7,
       [](Fitted const& f) {
         EXPECT_EQ(f.c2, 0.0);
         EXPECT_EQ(f.c3, 0.0);
         EXPECT_EQ(f.dm, 0.0);
       }},
      // Mode 21: a parabola in sqrt(m) with c3 dropped.
      {Mode::ID_MODE_QUADRATIC_C1_DM0, 7,
       [](Fitted const& f) {
         EXPECT_EQ(f.c3, 0.0);
         EXPECT_EQ(f.dm, 0.0);
         EXPECT_NE(f.c2, 0.0);
       }},
      // Mode 22: the cubic shift search from five calibrants on, else slope and constant.
      {Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR, 5, [&](Fitted const& f) { EXPECT_NE(f.c3, start.c3); }},
      {Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR, 4,
       [&](Fitted const& f) {
         EXPECT_EQ(f.c2, start.c2);
         EXPECT_EQ(f.c3, start.c3);
         EXPECT_EQ(f.dm, start.dm);
       }},
      {Mode::ID_MODE_QUADRATIC_STANDARD, 7,
       [&](Fitted const& f) {
         EXPECT_EQ(f.c3, start.c3);
         EXPECT_EQ(f.dm, start.dm);
       }},
  };
  for (Case const& c : cases) {
    V const ref = firstMasses(c.n);
    V const r(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(c.n));
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.n) + " calibrants");
    Fitted const f = fittedOf(tof2->Calibrate(tofData(r, ref, tof2Of(start)), modeOf(c.mode)));
    EXPECT_EQ(f.calibMode, static_cast<int>(c.mode));
    c.check(f);
  }

  // Time shift, time ratio and mass shift of the start model (modes 12, 13, 18).
  V const fallbackRaw = flightTimes(tof2Of(start), kReferenceMasses);
  V shifted = fallbackRaw;
  for (double& t : shifted) t += 30.0;
  Fitted const shift =
      fittedOf(tof2->Calibrate(tofData(shifted, kReferenceMasses, tof2Of(start)), modeOf(Mode::ID_MODE_C0_TIMESHIFT)));
  EXPECT_NEAR(shift.c0, start.c0 + 30.0, 1e-9);
  EXPECT_EQ(bitsOf(shift.C1), bitsOf(start.C1));
  V stretched = fallbackRaw;
  for (double& t : stretched) t *= 1.001;
  Fitted const ratio =
      fittedOf(tof2->Calibrate(tofData(stretched, kReferenceMasses, tof2Of(start)), modeOf(Mode::ID_MODE_C1_TIMERATIO)));
  EXPECT_NEAR(ratio.C1, start.C1 / (1.001 * 1.001), 1e-6 * start.C1);
  Tof moved = start;
  moved.dm = 3.7;
  V const movedRaw = flightTimes(tof2Of(moved), kReferenceMasses);
  Fitted const dm = fittedOf(tof2->Calibrate(tofData(movedRaw, kReferenceMasses, tof2Of(start)), modeOf(Mode::ID_MODE_DM)));
  EXPECT_NEAR(dm.dm, 3.7, 1e-9);
  EXPECT_EQ(bitsOf(dm.C1), bitsOf(start.C1));

  std::string const missing = "CalibratorTOF2::ComputeFunctionalCoefficients:: fails due to missing funcConsts";
  for (Mode m : {Mode::ID_MODE_C0_TIMESHIFT, Mode::ID_MODE_C1_TIMERATIO}) {
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof2->Calibrate(tofData(raw, kReferenceMasses), modeOf(m)); }), missing);
    // TOF1 start values are no TOF2 fallback.
    EXPECT_EQ(
        messageOf<std::invalid_argument>([&] { tof2->Calibrate(tofData(raw, kReferenceMasses, tof1Of(start)), modeOf(m)); }),
        missing);
  }
  for (int id : {0, 8, 9, 17}) {
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof2->Calibrate(tofData(raw, kReferenceMasses), modeOf(id)); }),
              "CalibratorTOF2::ComputeFunctionalCoefficients: Unknown calibration mode (" + std::to_string(id) + ")");
  }
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof2->Calibrate(tofData(raw, kReferenceMasses), createCalibrationMode()); }),
            "CalibratorTOF2::ComputeFunctionalCoefficients: Unknown calibration mode (-1)");
}

TEST(TofCalibrators, Tof2WeightsDefaultToOneAndMustMatchTheReferences) {
  Tof const truth{150, 4e5, 0.02, 2e-6, 2.5};
  V const raw = flightTimes(tof2Of(truth), kReferenceMasses);
  Fitted const unweighted = fittedOf(tof2->Calibrate(tofData(raw, kReferenceMasses), modeOf(Mode::ID_MODE_CUBIC_C1_DM)));
  Fitted const ones = fittedOf(tof2->Calibrate(tofData(raw, kReferenceMasses, {}, V(raw.size(), 1.0)), modeOf(Mode::ID_MODE_CUBIC_C1_DM)));
  EXPECT_EQ(unweighted.dm, ones.dm);
  EXPECT_EQ(unweighted.C1, ones.C1);
  // A weight of zero takes a spoilt calibrant out.
  V spoilt = raw;
  spoilt[2] += 10.0;
  V weights(raw.size(), 1.0);
  weights[2] = 0.0;
  Fitted const weighted = fittedOf(tof2->Calibrate(tofData(spoilt, kReferenceMasses, {}, weights), modeOf(Mode::ID_MODE_CUBIC_C1_DM)));
  EXPECT_NEAR(weighted.dm, truth.dm, 1e-3);

  // The weight count is checked first, even before data that would fail validation.
  std::string const mismatch = "Size of weights vector doesn't match.";
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { tof2->Calibrate(tofData(raw, kReferenceMasses, {}, {1, 1}), modeOf(Mode::ID_MODE_CUBIC_C1_DM)); }),
            mismatch);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof2->Calibrate(tofData({}, {-1, -2}, {}, {1}), modeOf(Mode::ID_MODE_LINEAR)); }),
            mismatch);
}

TEST(TofCalibrators, DataChecksComeInOrderWithTheirTexts) {
  std::string const prefix = "qarn::calibration::Calibration::";
  std::string const empty = prefix + "ValidateData: empty dataset";
  std::string const unequal = prefix + "ValidateData: unequal number of reference masses and raw values";
  std::string const negative = prefix + "CheckPositiveness: Invalid calibration data: values: times negative";
  std::string const notFinite = prefix + "CheckPositiveness: Invalid calibration data: values: not finite";
  std::string const expected = "Expected ICalibrationDataTOF.";
  double const nan = std::numeric_limits<double>::quiet_NaN();
  ICalibrationModePtr const mode = modeOf(Mode::ID_MODE_LINEAR);
  struct Case {
    char const* name;
    ICalibrationDataPtr data;
    std::string tof1Error, tof2Error;
  };
  std::vector<Case> const cases{
      {"no data", {}, expected, expected},
      {"plain calibration data", createCalibrationData({1000, 2000}, {100, 400}), expected, expected},
      // TOF1 checks the raw values first, TOF2 the reference masses.
      {"no raw values", tofData({}, {100, 400}), empty, unequal},
      {"no references", tofData({1000, 2000}, {}), unequal, empty},
      {"negative raw value", tofData({1000, -2000}, {100, 400}), negative, negative},
      {"NaN reference", tofData({1000, 2000}, {100, nan}), notFinite, notFinite},
      {"infinite raw value", tofData({1000, std::numeric_limits<double>::infinity()}, {100, 400}), notFinite, notFinite},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof1->Calibrate(c.data, mode); }), c.tof1Error) << c.name;
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof2->Calibrate(c.data, mode); }), c.tof2Error) << c.name;
  }
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof1->Calibrate(tofData({1000, 2000}, {100, 400}), {}); }),
            "Expected a calibration mode.");

  // An HPC record is time-of-flight data as well.
  Tof const truth{150, 4e5};
  ICalibrationDataHPCPtr hpc = createCalibrationDataHPC(flightTimes(tof1Of(truth), kReferenceMasses), kReferenceMasses, kDelay, kBase);
  expectConstants(fittedOf(tof1->Calibrate(hpc, modeOf(Mode::ID_MODE_LINEAR_C0C1))), truth, 1e-9, "HPC record");

  // A record whose physical constants are not time-of-flight ones fails in the model factory.
  ICalibrationDataTOFPtr linearPhysical = tofData(flightTimes(tof1Of(truth), kReferenceMasses), kReferenceMasses);
  linearPhysical->SetPhysicalConstants(createCalibrationConstantsPhysicalLinear(0.0, 1.0));
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { tof1->Calibrate(linearPhysical, mode); }),
            "createTransformator: invalid calibration constants: types differ");
}

TEST(TofCalibrators, UnusableSlopesAreRuntimeErrors) {
  Tof const truth{150, 4e5, 0.02, 0, 0};
  V const raw = flightTimes(tof1Of(truth), kReferenceMasses);
  struct Case {
    char const* name;
    ICalibratorPtr calibrator;
    ICalibrationDataTOFPtr data;
    Mode mode;
    std::string error;
  };
  // Three references with two distinct square roots: the parabola is ill-defined, the regression's
  // error is swallowed and leaves a zero slope behind.
  V const twoDistinct{100, 100, 400};
  V decreasing = raw;
  std::reverse(decreasing.begin(), decreasing.end());
  std::vector<Case> const cases{
      {"TOF1 mode 12 without start values", tof1, tofData(raw, kReferenceMasses), Mode::ID_MODE_C0_TIMESHIFT, kUnusableSlope},
      {"TOF1 mode 13 without start values", tof1, tofData(raw, kReferenceMasses), Mode::ID_MODE_C1_TIMERATIO, kUnusableSlope},
      {"TOF2 mode 18 without start values", tof2, tofData(raw, kReferenceMasses), Mode::ID_MODE_DM, kUnusableSlope},
      {"TOF1 mode 19, ill-defined parabola", tof1, tofData({1000, 1100, 2000}, twoDistinct), Mode::ID_MODE_QUADRATIC_STANDARD,
       kUnusableSlope},
      {"TOF2 mode 19, ill-defined parabola", tof2, tofData({1000, 1100, 2000}, twoDistinct), Mode::ID_MODE_QUADRATIC_STANDARD,
       kUnusableSlope},
      {"TOF1 mode 11, flight times falling with mass", tof1, tofData(decreasing, kReferenceMasses), Mode::ID_MODE_LINEAR_C0C1,
       "Fit resulted in negative c1 coefficient."},
      {"TOF2 mode 16, flight times falling with mass", tof2, tofData(decreasing, kReferenceMasses), Mode::ID_MODE_CUBIC_C1_DM,
       "Fit resulted in negative c1 coefficient."},
  };
  for (Case const& c : cases) {
    try {
      c.calibrator->Calibrate(c.data, modeOf(c.mode));
      ADD_FAILURE() << c.name << ": no exception";
    } catch (NonMonotonicCalibrationError const& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(e.what(), c.error) << c.name;
    }
  }
  // With start values, mode 12 keeps their slope.
  EXPECT_NO_THROW(tof1->Calibrate(tofData(raw, kReferenceMasses, tof1Of(truth)), modeOf(Mode::ID_MODE_C0_TIMESHIFT)));
}

TEST(TofCalibrators, NonMonotonicResultsAreRefused) {
  // t = 100 + 2000 x - 30 x^2 turns over at x = 33.3 (m = 1111), inside the references.
  Tof const turning{100, 1e12 / 4e6, -30, 0, 0};
  std::string const message =
      "Unusual calibration data: the fitted calibration curve is not strictly monotonically increasing everywhere inside the "
      "calibrant range.";
  V const ref = firstMasses(5);  // up to 1222
  V const raw = flightTimes(tof2Of(turning), ref);
  EXPECT_EQ(messageOf<NonMonotonicCalibrationError>(
                [&] { tof2->Calibrate(tofData(raw, ref), modeOf(Mode::ID_MODE_QUADRATIC_STANDARD)); }),
            message);
  EXPECT_EQ(messageOf<NonMonotonicCalibrationError>(
                [&] { tof1->Calibrate(tofData(raw, ref), modeOf(Mode::ID_MODE_QUADRATIC_STANDARD)); }),
            message);
  // Below the turn the same curve is accepted.
  V const low = firstMasses(4);  // up to 922
  V const lowRaw = flightTimes(tof2Of(turning), low);
  EXPECT_NO_THROW(tof2->Calibrate(tofData(lowRaw, low), modeOf(Mode::ID_MODE_QUADRATIC_STANDARD)));
}

TEST(TofCalibrators, CalibrateLeavesTheRecordAlone) {
  Tof const start{140, 4.05e5, 0.01, 1e-6, 2.0};
  V const raw = flightTimes(tof2Of({150, 4e5, 0.02, 2e-6, 2.5}), kReferenceMasses);
  ICalibrationConstantsFunctionalPtr const fallback = tof2Of(start);
  ICalibrationDataTOFPtr const data = tofData(raw, kReferenceMasses, fallback);
  Fitted const first = fittedOf(tof2->Calibrate(data, modeOf(Mode::ID_MODE_CUBIC_C1_DM)));
  Fitted const second = fittedOf(tof2->Calibrate(data, modeOf(Mode::ID_MODE_CUBIC_C1_DM)));
  EXPECT_EQ(first.C1, second.C1);
  EXPECT_EQ(first.dm, second.dm);
  EXPECT_EQ(data->GetRawValues(), raw);
  EXPECT_TRUE(data->GetWeights().empty());
  EXPECT_EQ(data->GetFallbackFunctionalConstants().get(), fallback.get());
  EXPECT_TRUE(fallback->Equals(tof2Of(start)));
}

}  // namespace
}  // namespace qarn::calibration::test
