// The FTMS recalibration: the line and the parabola in 1/m (mode 3 on FTMS04 and FTMS15, mode 23
// turning FTMS04 into FTMS15), the raw shift (mode 9) and the relative mass correction (mode 8),
// the write-back per kind of constants, the empty result with its ERROR line after a numerical
// failure, and the refused inputs.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "model_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/calibration/icr.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using V = std::vector<double>;
using Mode = ICalibrationMode::ModeId;

// The expected text includes the level and the channel, so a change to either in the log format
// breaks the failure test below.
std::string const kErrorLine =
    "[ERROR] qarn.calibration-core.recalibrateIcr: Numerical problems while recalibrating. Returning nullptr.";

// The model is copied to the heap and the returned pointer owns the copy, so a temporary can be
// passed in.
template <class M>
ICalibrationTransformatorPtr shared(M const& model) {
  return ICalibrationTransformatorPtr(new M(model));
}

/// Frequencies of the model f = a0 + a1 / m + a2 / m^2.
V frequencies(V const& masses, double a0, double a1, double a2 = 0.0) {
  // With a0 = 100, a1 = 1e5 and a2 = 5e5, m/z 200 gives 100 + 500 + 12.5 = 612.5. Here a0 is the
  // constant term itself, which is -beta for FTMS04 and beta for FTMS15.
  V f;
  for (double const m : masses) f.push_back(a0 + a1 / m + a2 / (m * m));
  return f;
}

// One flat view for both kinds of constants, so the tests can compare them field by field. For
// FTMS04 alpha stays 0 and tilt stays false.
struct Ftms {
  bool quadratic = false;
  double alpha = 0, beta = 0, frequencyHigh = 0;
  bool tilt = false;
  int calibMode = 0, rawMode = 0;
};

Ftms ftmsOf(ICalibrationTransformatorPtr const& t) {
  Ftms r;
  auto const f = t->GetFunctionalConstants();
  auto const ftms = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS>(f);
  if (!ftms) {
    // FAIL cannot be used in a function that returns a value, so the failure is recorded and the
    // default values go back. The pointer t itself must not be null.
    ADD_FAILURE() << "not FTMS constants";
    return r;
  }
  r.calibMode = ftms->GetCalibMode();
  r.rawMode = ftms->GetFTMSRawMode();
  if (auto const k = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(f)) {
    r.beta = k->GetBeta();
    r.frequencyHigh = k->GetFrequencyHigh();
  } else if (auto const q = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(f)) {
    r.quadratic = true;
    r.alpha = q->GetAlpha();
    r.beta = q->GetBeta();
    r.frequencyHigh = q->GetFrequencyHigh();
    r.tilt = q->GetTilt();
  }
  return r;
}

/// FTMS constants of neither known kind.
class OtherFtmsConstants : public virtual ICalibrationConstantsFunctionalFTMS {
public:
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<OtherFtmsConstants>(*this); }
  // Mode 2 is outside the accepted 0, 1, 4 and 5.
  int GetCalibMode() const override { return 2; }
  void SetCalibMode(int const&) override {}
  bool Equals(ICalibrationConstantsFunctionalPtr const&) const override { return false; }
  int GetStrategyID() const override { return 3; }
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override { return "OtherFtmsConstants"; }
  int GetFTMSRawMode() const override { return 0; }
  void SetFTMSRawMode(int const&) override {}
  bool IsSpaceChargeCorrected() const override { return false; }
};

// This wraps a real FTMS04 model but hands out functional constants of the unknown kind. It gives
// recalibrateIcr an FTMS model whose constants it has to refuse.
class OtherFtmsModel : public ForwardingFake {
public:
  OtherFtmsModel() : ForwardingFake(shared(ftms04(-100, 1e5))) {}
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<OtherFtmsModel>(*this); }
  boost::shared_ptr<ICalibrationConstantsFunctional> GetFunctionalConstants() const override {
    return boost::make_shared<OtherFtmsConstants>();
  }
};

TEST(FtmsRecalibration, StraightLineInTheReciprocalMass) {
  // The line through (0.01, 1100) and (0.005, 600): A0 = 100, A1 = 100000.
  V const masses{100, 200};
  V const measured{1100, 600};
  // The start values 0 and 1 are far from the solution, so the expected numbers can come just from
  // the fit. Mode 4 is there to show that a line keeps the calibration mode.
  ICalibrationTransformatorPtr const linear = shared(ftms04(0.0, 1.0, 4));
  ICalibrationTransformatorPtr const result = recalibrateIcr(*linear, measured, masses, Mode::ID_MODE_LINEAR);
  Ftms const f = ftmsOf(result);
  EXPECT_FALSE(f.quadratic);
  EXPECT_NEAR(f.beta, -100.0, 1e-9);  // FTMS04 stores A0 as -beta
  EXPECT_NEAR(f.frequencyHigh, 1e5, 1e-6);
  EXPECT_EQ(f.calibMode, 4);
  EXPECT_NEAR(result->MassToRaw(100.0), 1100.0, 1e-9);
  EXPECT_NEAR(result->MassToRaw(200.0), 600.0, 1e-9);

  // On FTMS15 constants the line keeps the model: alpha 0, beta = A0 itself, tilt cleared.
  ICalibrationConstantsFunctionalFTMS1356Ptr tilted = createCalibrationConstantsFunctionalFTMS1356(7.0, 3.0, 1.0, 5);
  // The tilt and the alpha of 7 are set beforehand so that the checks below can see the fit clear
  // them.
  tilted->SetTilt(true);
  ICalibrationTransformatorPtr const quadratic(new CalibrationTransformatorFTMS15(tilted, ftmsPhysical({})));
  ICalibrationTransformatorPtr const refit = recalibrateIcr(*quadratic, measured, masses, Mode::ID_MODE_LINEAR);
  Ftms const q = ftmsOf(refit);
  EXPECT_TRUE(q.quadratic);
  EXPECT_EQ(q.alpha, 0.0);
  EXPECT_NEAR(q.beta, 100.0, 1e-9);
  EXPECT_NEAR(q.frequencyHigh, 1e5, 1e-6);
  EXPECT_FALSE(q.tilt);
  EXPECT_EQ(q.calibMode, 5);
  EXPECT_NEAR(refit->MassToRaw(200.0), 600.0, 1e-9);
}

TEST(FtmsRecalibration, ParabolaTurnsFtms04IntoFtms15) {
  V const masses{100, 200, 400, 800};
  // The frequencies are 1150, 612.5, 353.125 and 225.78125. Four points lie on one parabola with
  // three coefficients, so the fit must recover them up to rounding.
  V const measured = frequencies(masses, 100, 1e5, 5e5);
  struct Case {
    int calibMode, rawMode;
    int expectedCalibMode;
  };
  // Becoming FTMS15 moves the calibration mode from 0 to 1 and from 4 to 5, since FTMS15 does not
  // take 0. The raw mode is carried over unchanged.
  for (Case const c : {Case{0, 0, 1}, Case{4, 0, 5}, Case{0, 1, 1}}) {
    ICalibrationTransformatorPtr const start = shared(ftms04(-3.0, 2e4, c.calibMode, c.rawMode));
    ICalibrationTransformatorPtr const result = recalibrateIcr(*start, measured, masses, Mode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION);
    Ftms const f = ftmsOf(result);
    SCOPED_TRACE("calib mode " + std::to_string(c.calibMode) + ", raw mode " + std::to_string(c.rawMode));
    EXPECT_TRUE(f.quadratic);
    EXPECT_EQ(f.calibMode, c.expectedCalibMode);
    EXPECT_EQ(f.rawMode, c.rawMode);
    // The bound on alpha is the loosest, but its term is divided by the squared mass: an error of
    // 1e-3 changes the frequency at m/z 100 by 1e-7.
    EXPECT_NEAR(f.alpha, 5e5, 1e-3);
    EXPECT_NEAR(f.beta, 100.0, 1e-6);  // the constant term itself
    EXPECT_NEAR(f.frequencyHigh, 1e5, 1e-4);
    EXPECT_FALSE(f.tilt);
    EXPECT_EQ(result->GetStrategyID(), 3);
    // The direct comparison with the measured values covers raw mode 0. The raw mode 1 case rests
    // on the coefficients checked above.
    if (c.rawMode == 0) {
      for (std::size_t i = 0; i < masses.size(); ++i) EXPECT_NEAR(result->MassToRaw(masses[i]), measured[i], 1e-6);
    }
  }
  // FTMS15 stays FTMS15 and keeps its calibration mode.
  ICalibrationTransformatorPtr const quadratic = shared(ftms15(1.0, 2.0, 3e4, 5));
  Ftms const q = ftmsOf(recalibrateIcr(*quadratic, measured, masses, Mode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION));
  EXPECT_EQ(q.calibMode, 5);
  EXPECT_NEAR(q.alpha, 5e5, 1e-3);
  EXPECT_NEAR(q.beta, 100.0, 1e-6);
}

TEST(FtmsRecalibration, RawShiftMovesTheModelOntoTheMeasuredFrequencies) {
  V const masses{150, 300, 700};
  struct Case {
    char const* name;
    ICalibrationTransformatorPtr model;
    double betaChange;
  };
  std::vector<Case> const cases{
      // FTMS04: A0 = -beta, so beta falls by the mean offset.
      {"FTMS04", shared(ftms04(-100, 1e5)), -10.0},
      // FTMS15: A0 = beta, with or without a quadratic term.
      {"FTMS15", shared(ftms15(5e5, 100, 1e5)), 10.0},
      {"FTMS15 without quadratic term", shared(ftms15(0.0, 100, 1e5)), 10.0},
      {"FTMS15 with a negligible quadratic term", shared(ftms15(1e-40, 100, 1e5)), 10.0},
  };
  for (Case const& c : cases) {
    V computed;
    c.model->MassToRaw(masses, computed);
    // A uniform offset of 10 makes the mean offset 10 as well. FTMS04 goes from beta -100 to -110
    // and FTMS15 from 100 to 110, and both then have the constant term 110.
    V measured = computed;
    for (double& f : measured) f += 10.0;
    ICalibrationTransformatorPtr const result = recalibrateIcr(*c.model, measured, masses, Mode::ID_MODE_FTMS_9);
    Ftms const before = ftmsOf(c.model);
    Ftms const after = ftmsOf(result);
    EXPECT_NEAR(after.beta - before.beta, c.betaChange, 1e-9) << c.name;
    EXPECT_EQ(after.frequencyHigh, before.frequencyHigh) << c.name;
    // The shift touches the constant term alone, so the other two coefficients must be identical
    // and not just close. This includes the alpha of 1e-40, which must not be dropped to 0.
    EXPECT_EQ(after.alpha, before.alpha) << c.name;
    for (std::size_t i = 0; i < masses.size(); ++i) {
      EXPECT_NEAR(result->MassToRaw(masses[i]), measured[i], 1e-9) << c.name;
    }
  }
}

TEST(FtmsRecalibration, RelativeMassCorrectionScalesTheReciprocalTerms) {
  // Computed masses 1000 and 2000 against references 1001 and 2002: a factor of 1.001.
  V const references{1001, 2002};
  for (bool quadratic : {false, true}) {
    ICalibrationTransformatorPtr const model = quadratic ? shared(ftms15(2e6, 50, 1e5)) : shared(ftms04(-50, 1e5));
    V measured;
    // The linear model gives 150 and 100, the quadratic one 152 and 100.5. These are the exact
    // frequencies of masses 1000 and 2000, so both calibrants ask for the same factor.
    model->MassToRaw(V{1000, 2000}, measured);
    ICalibrationTransformatorPtr const result = recalibrateIcr(*model, measured, references, Mode::ID_MODE_FTMS_8);
    Ftms const before = ftmsOf(model);
    Ftms const after = ftmsOf(result);
    EXPECT_NEAR(after.frequencyHigh, before.frequencyHigh * 1.001, 1e-6) << quadratic;
    // Alpha takes the factor once, from 2e6 to 2002000, although its term holds the squared mass.
    // The squared factor would give 2004002, far outside the tolerance.
    EXPECT_NEAR(after.alpha, before.alpha * 1.001, 1e-3) << quadratic;
    EXPECT_EQ(after.beta, before.beta) << quadratic;
  }
}

TEST(FtmsRecalibration, NumericalFailuresGiveNoTransformationAndAnErrorLine) {
  ICalibrationTransformatorPtr const model = shared(ftms04(-100, 1e5));
  struct Case {
    char const* name;
    V measured, masses;
    Mode mode;
  };
  // Equal masses leave no spread in 1/m to fit a slope to. The parabola has the three points it
  // requires but just two distinct masses, and a mass of 0 has no finite reciprocal. Modes 8 and 9
  // have no minimum count, so empty input reaches the calculation.
  std::vector<Case> const cases{
      {"line, all masses equal", {1100, 1200, 1300}, {100, 100, 100}, Mode::ID_MODE_LINEAR},
      {"parabola, two distinct masses", {1100, 1200, 600}, {100, 100, 200}, Mode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION},
      {"line through a mass of 0", {1100, 600}, {0, 200}, Mode::ID_MODE_LINEAR},
      {"raw shift without calibrants", {}, {}, Mode::ID_MODE_FTMS_9},
      {"mass correction without calibrants", {}, {}, Mode::ID_MODE_FTMS_8},
      {"raw shift with a NaN frequency", {std::nan(""), 600}, {100, 200}, Mode::ID_MODE_FTMS_9},
  };
  for (Case const& c : cases) {
    // The result starts out non-null, so a call that assigned nothing could not pass for the
    // expected empty pointer.
    ICalibrationTransformatorPtr result = model;
    ::testing::internal::CaptureStderr();
    std::string const log = capturedLog([&] { result = recalibrateIcr(*model, c.measured, c.masses, c.mode); });
    EXPECT_FALSE(result) << c.name;
    EXPECT_NE(log.find(kErrorLine), std::string::npos) << c.name << ": " << log;
    // The failure is reported through the log and must leave the error stream empty.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
  }
}

TEST(FtmsRecalibration, RefusedInputs) {
  ICalibrationTransformatorPtr const model = shared(ftms04(-100, 1e5));
  std::string const cal2 =
      "calibrateIcr: Not enough points selected to perform calibration. cal2 method requires at least 2 points.";
  std::string const cal3 =
      "calibrateIcr: Not enough points selected to perform calibration. cal3 method requires at least 3 points.";
  // Too few points are refused with an out_of_range exception, while points that are enough in
  // number but cannot be solved give an empty result, as tested above.
  EXPECT_EQ(messageOf<std::out_of_range>([&] { recalibrateIcr(*model, {1100}, {100}, Mode::ID_MODE_LINEAR); }), cal2);
  EXPECT_EQ(messageOf<std::out_of_range>(
                [&] { recalibrateIcr(*model, {1100, 600}, {100, 200}, Mode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION); }),
            cal3);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { recalibrateIcr(*model, {1100, 600}, {100}, Mode::ID_MODE_LINEAR); }),
            "Vectors must have same length.");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { recalibrateIcr(*model, {1100, 600}, {100, 200}, Mode::ID_MODE_ITERATIVE_REGRESSION); }),
            "Unsupported ICalibrationMode::ModeId: 4");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { recalibrateIcr(*model, {1100, 600}, {100, 200}, Mode(-7)); }),
            "Unsupported ICalibrationMode::ModeId: -7");
  // A time-of-flight model has constants of another family, so it is refused even though the mode
  // and the points would be acceptable for an FTMS model.
  CalibrationTransformatorTOFLinear const tof = tof1Linear(150, 4e5);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { recalibrateIcr(tof, {1100, 600}, {100, 200}, Mode::ID_MODE_LINEAR); }),
            "Not an ICR transformator.");
  // The constants are checked before the mode.
  OtherFtmsModel const other;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { recalibrateIcr(other, {1100, 600}, {100, 200}, Mode::ID_MODE_C1); }),
            "Expected an ICR transformator with CalibMode 0, 1, 4 or 5.");
  // The call is repeated because messageOf returns the text alone, and the stack trace has to be
  // read from the exception itself.
  try {
    recalibrateIcr(tof, {1100, 600}, {100, 200}, Mode::ID_MODE_LINEAR);
  } catch (std::invalid_argument const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
}

TEST(FtmsRecalibration, TheGivenTransformationIsNotChanged) {
  ICalibrationTransformatorPtr const model = shared(ftms15(5e5, 100, 1e5, 1, 0));
  auto const before = model->GetFunctionalConstants();
  for (Mode m : {Mode::ID_MODE_LINEAR, Mode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION, Mode::ID_MODE_FTMS_8, Mode::ID_MODE_FTMS_9}) {
    // Three distinct masses are the minimum for the parabola, so the same input serves the four
    // modes.
    ICalibrationTransformatorPtr const result = recalibrateIcr(*model, {1200, 700, 400}, {100, 200, 400}, m);
    // This has to be an ASSERT, since an empty result would be dereferenced two checks further on.
    ASSERT_TRUE(result) << m;
    EXPECT_NE(result.get(), model.get());
    EXPECT_TRUE(model->GetFunctionalConstants()->Equals(before)) << m;
    // Recalibration writes its outcome to the functional constants. The start is FTMS15 with mode
    // 1, which these modes keep, so the physical record, which also holds the calibration mode,
    // stays equal.
    EXPECT_TRUE(result->GetPhysicalConstants()->Equals(model->GetPhysicalConstants())) << m;
  }
}

}  // namespace
}  // namespace qarn::calibration::test
