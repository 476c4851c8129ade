// The linear, ion-trap and HPC calibrators: the fits of the linear and ion-trap modes with their
// exact messages, ill-defined regressions refused instead of zero constants, the physical
// constants each needs, and the HPC calibration of every order the m/z recalibration asks for.

#include "calibration/calibrator_hpc.hpp"
#include "calibration/calibrator_halvery.hpp"
#include "calibration/calibrator_linear.hpp"
#include "calibration_test_support.hpp"
#include "hpc_test_support.hpp"

#include <calibration-core/factories/halvery_constants_factory.hpp>
#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Mode = ICalibrationMode::ModeId;

// The expected texts are compared whole, so both prefixes stop at the colon and leave the
// separator to each case. Refusals on counts of points continue with kIndent, the later ones with
// a single space, and a changed separator fails the test as surely as a changed word.
std::string const kLinear = "qarn::calibration::Calibration::CalibratorLinear::ComputeFunctionalCoefficients:";
std::string const kTrap = "qarn::calibration::Calibration::CalibratorHalvery::ComputeFunctionalCoefficients:";
std::string const kIndent = std::string(11, '\t') + "  ";

// One instance of each calibrator serves all tests here, so successful and refused calls follow
// each other on the same object. A calibrator that kept state from an earlier call could make a
// case depend on test order.
ICalibratorPtr const linear = createCalibratorLinear();
ICalibratorPtr const trap = createCalibratorHalvery();
ICalibratorPtr const hpc = createCalibratorHPC();

ICalibrationDataPtr linearData(V const& raw, V const& ref) { return createCalibrationData(raw, ref); }
// The ion-trap calibrator insists on physical constants of its own type, which this factory
// supplies. Data from linearData gets through the same fit but is then refused, which the end of
// the ion-trap refusals uses.
ICalibrationDataPtr trapData(V const& raw, V const& ref) { return createCalibrationDataHalvery(raw, ref, 0.0, 1.0); }

// Common form for the constants of both models, so that the fit tests can compare plain numbers.
// The linear model has no quadratic term and reports c2 as 0.
struct Line {
  double c0, c1, c2;
  int mode;
};

// A wrong type is recorded with ADD_FAILURE because the fatal ASSERT macros cannot be used in a
// function that returns a value. The caller then goes on with a Line of zeros, so follow-up
// mismatches in its comparisons come from this first failure.
Line linearConstants(ICalibrationTransformatorPtr const& t) {
  auto const f = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalLinear>(t->GetFunctionalConstants());
  if (!f) {
    ADD_FAILURE() << "not linear constants";
    return {};
  }
  return {f->GetC0(), f->GetC1(), 0.0, f->GetCalibMode()};
}

Line trapConstants(ICalibrationTransformatorPtr const& t) {
  auto const f = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalHalvery>(t->GetFunctionalConstants());
  if (!f) {
    ADD_FAILURE() << "not ion-trap constants";
    return {};
  }
  return {f->GetC0(), f->GetC1(), f->GetC2(), f->GetCalibMode()};
}

TEST(LinearCalibrator, FitsOfItsTwoModes) {
  struct Case {
    char const* name;
    V raw, ref;
    Mode mode;
    double c0, c1;
  };
  // With one point, c0 stays 0 and c1 is the ratio 1000 / 2000 = 0.5. Two points give c1 = (7 - 3)
  // / (3 - 1) = 2 and c0 = 3 - 2 * 1 = 1, and swapping them flips both differences, so the result
  // is the same. The regression case has c0 = 6.2 / 6, about 1.0333, which is also the mean
  // reference 5.0333 minus 2 times the mean raw value 2.
  std::vector<Case> const cases{
      {"mode 2, one point", {2000.0}, {1000.0}, Mode::ID_MODE_C1, 0.0, 0.5},
      {"mode 3, two points", {1.0, 3.0}, {3.0, 7.0}, Mode::ID_MODE_LINEAR, 1.0, 2.0},
      {"mode 3, two points descending", {3.0, 1.0}, {7.0, 3.0}, Mode::ID_MODE_LINEAR, 1.0, 2.0},
      // Least squares: Sx 6, Sy 15.1, Sxx 14, Sxy 34.2, D 6: c1 = 2, c0 = (14 * 15.1 - 35.2 * 6) / 6.
      {"mode 3, regression", {1.0, 2.0, 3.0}, {3.0, 5.1, 7.0}, Mode::ID_MODE_LINEAR, (14.0 * 15.1 - 34.2 * 6.0) / 6.0, 2.0},
  };
  for (Case const& c : cases) {
    ICalibrationTransformatorPtr const t = linear->Calibrate(linearData(c.raw, c.ref), modeOf(c.mode));
    Line const l = linearConstants(t);
    EXPECT_NEAR(l.c0, c.c0, 1e-12) << c.name;
    EXPECT_NEAR(l.c1, c.c1, 1e-12) << c.name;
    EXPECT_EQ(l.mode, static_cast<int>(c.mode)) << c.name;
    EXPECT_EQ(t->GetStrategyID(), 4) << c.name;
    // Compares with the fitted line, not with the reference mass: in the regression case raw value
    // 1 maps to about 3.0333 while its reference is 3.0. This shows that the model really computes
    // with the constants it reports.
    EXPECT_NEAR(t->RawToMass(c.raw[0]), c.c0 + c.c1 * c.raw[0], 1e-12) << c.name;
  }
}

TEST(LinearCalibrator, Refusals) {
  struct Case {
    char const* name;
    V raw, ref;
    Mode mode;
    std::string message;
  };
  // A single point passes the count check of mode 3, whose minimum is 1, and is refused only later
  // as not defining a line. Two equal raw values get a different text from three: the slope (6 -
  // 5) / (2 - 2) is not finite, and that is what is reported. Mode 2 with raw value 0 ends the
  // same way through 5 / 0.
  std::vector<Case> const cases{
      {"counts differ", {1.0, 2.0, 3.0}, {3.0, 5.0}, Mode::ID_MODE_LINEAR,
       kLinear + kIndent +
           "Invalid calibration data: different number of reference and raw values: refSize = 2, inputData->GetRawValues() = 3"},
      {"no point", {}, {}, Mode::ID_MODE_LINEAR,
       kLinear + kIndent +
           "Invalid calibration data: number of referemce values <= minimal number of points for this mode: dataSize = 0, "
           "mode->GetMinimalNumberOfPoints() = 1"},
      {"mode 2, two points", {1.0, 2.0}, {3.0, 5.0}, Mode::ID_MODE_C1,
       kLinear + " called with more than one data point in calibration mode ID_MODE_C1. Not supported."},
      {"another mode", {1.0, 2.0, 3.0}, {3.0, 5.0, 7.0}, Mode::ID_MODE_QUADRATIC_C1C2C0,
       kLinear + " Invalid calibration mode (not ID_MODE_C1 or ID_MODE_LINEAR)"},
      // Ill-defined lines: no longer zero constants that map every raw value to one mass.
      {"mode 3, one point", {2.0}, {5.0}, Mode::ID_MODE_LINEAR,
       kLinear + " Invalid calibration data: coefficients ill-defined: the raw values do not define a line (fewer than two different "
                 "values)"},
      {"mode 3, equal raw values", {2.0, 2.0, 2.0}, {5.0, 6.0, 7.0}, Mode::ID_MODE_LINEAR,
       kLinear + " Invalid calibration data: coefficients ill-defined: the raw values do not define a line (fewer than two different "
                 "values)"},
      {"mode 3, two equal raw values", {2.0, 2.0}, {5.0, 6.0}, Mode::ID_MODE_LINEAR,
       kLinear + " Invalid calibration data: coefficients ill-defined: the coefficients are not finite"},
      {"mode 2, raw value 0", {0.0}, {5.0}, Mode::ID_MODE_C1,
       kLinear + " Invalid calibration data: coefficients ill-defined: the coefficients are not finite"},
  };
  for (Case const& c : cases) {
    std::string const message = messageOf<std::runtime_error>([&] { linear->Calibrate(linearData(c.raw, c.ref), modeOf(c.mode)); });
    EXPECT_EQ(message, c.message) << c.name;
  }
  // Physical constants without the linear view do not make a linear model.
  ICalibrationDataPtr const data = linearData({1.0, 3.0}, {3.0, 7.0});
  // The points are those of the good two-point fit, so only the physical constants can cause the
  // refusal. It comes from building the model and is a std::invalid_argument, which a handler for
  // std::runtime_error does not catch, unlike the refusals above.
  data->SetPhysicalConstants(boost::make_shared<NonLinearPhysicalConstants>());
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { linear->Calibrate(data, modeOf(Mode::ID_MODE_LINEAR)); }),
            "createTransformator: invalid calibration constants: types differ");
}

TEST(IonTrapCalibrator, FitsOfItsTwoModes) {
  struct Case {
    char const* name;
    V raw, ref;
    Mode mode;
    double c0, c1, c2;
    int strategyModelQuadratic;  // 1 when the factory makes the quadratic model
  };
  V const x{1.0, 2.0, 4.0, 8.0};
  V parabola;
  for (double v : x) parabola.push_back(0.5 + 2.0 * v + 0.25 * v * v);
  V line;
  for (double v : x) line.push_back(0.5 + 2.0 * v);
  std::vector<Case> const cases{
      {"mode 3, two points", {1.0, 3.0}, {3.0, 7.0}, Mode::ID_MODE_LINEAR, 1.0, 2.0, 0.0, 0},
      {"mode 3, regression", {1.0, 2.0, 3.0}, {3.0, 5.1, 7.0}, Mode::ID_MODE_LINEAR, (14.0 * 15.1 - 34.2 * 6.0) / 6.0, 2.0, 0.0, 0},
      {"mode 7, parabola", x, parabola, Mode::ID_MODE_QUADRATIC_C1C2C0, 0.5, 2.0, 0.25, 1},
      // Exactly linear data: the quadratic term is dropped.
      {"mode 7, line", x, line, Mode::ID_MODE_QUADRATIC_C1C2C0, 0.5, 2.0, 0.0, 0},
  };
  for (Case const& c : cases) {
    ICalibrationTransformatorPtr const t = trap->Calibrate(trapData(c.raw, c.ref), modeOf(c.mode));
    Line const l = trapConstants(t);
    EXPECT_NEAR(l.c0, c.c0, 1e-12) << c.name;
    EXPECT_NEAR(l.c1, c.c1, 1e-12) << c.name;
    // A dropped quadratic term must be exactly 0. A tolerance would also accept a tiny rounding
    // remainder, which would mean that the term was still in the model.
    if (c.c2 == 0.0) {
      EXPECT_EQ(l.c2, 0.0) << c.name;
    } else {
      EXPECT_NEAR(l.c2, c.c2, 1e-12) << c.name;
    }
    // The mode stays the requested one even when the quadratic term is dropped: the exactly linear
    // data still reports mode 7.
    EXPECT_EQ(l.mode, static_cast<int>(c.mode)) << c.name;
    EXPECT_EQ(t->GetStrategyID(), 2) << c.name;
    // Every calibrant is checked, as the quadratic term shows most at large raw values. An error
    // of 1e-12 in c2 already grows to 6.4e-11 at raw value 8, hence a wider tolerance than for the
    // constants.
    for (std::size_t i = 0; i < c.raw.size(); ++i) {
      EXPECT_NEAR(t->RawToMass(c.raw[i]), c.c0 + c.c1 * c.raw[i] + c.c2 * c.raw[i] * c.raw[i], 1e-9) << c.name;
    }
  }
}

TEST(IonTrapCalibrator, Refusals) {
  struct Case {
    char const* name;
    V raw, ref;
    Mode mode;
    std::string message;
  };
  // Mode 7 needs three points and refuses two in the count check. One point in mode 3 gets past
  // that check and meets a separate refusal with its own text, where the linear calibrator reports
  // an ill-defined line instead. Mode 2, which the linear calibrator accepts, is not a mode of
  // this one.
  std::vector<Case> const cases{
      {"counts differ", {1.0, 2.0}, {3.0, 5.0, 7.0}, Mode::ID_MODE_LINEAR,
       kTrap + kIndent +
           "Invalid calibration data: different number of reference and raw values: refSize = 3, inputData->GetRawValues() = 2"},
      {"mode 7, two points", {1.0, 2.0}, {3.0, 5.0}, Mode::ID_MODE_QUADRATIC_C1C2C0,
       kTrap + kIndent +
           "Invalid calibration data: number of referemce values <= minimal number of points for this mode: dataSize = 2, "
           "mode->GetMinimalNumberOfPoints() = 3"},
      {"mode 3, one point", {1.0}, {3.0}, Mode::ID_MODE_LINEAR,
       kTrap + " called with less than two data points in calibration mode ID_MODE_LINEAR. Not supported."},
      {"another mode", {1.0, 2.0}, {3.0, 5.0}, Mode::ID_MODE_C1,
       kTrap + " Invalid calibration mode (not ID_MODE_LINEAR or ID_MODE_QUADRATIC_C1C2C0)"},
      // Ill-defined regressions: no longer swallowed into zero constants.
      {"mode 7, equal raw values", {2.0, 2.0, 2.0}, {5.0, 6.0, 7.0}, Mode::ID_MODE_QUADRATIC_C1C2C0,
       kTrap + " Invalid calibration data: coefficients ill-defined: quadratic regression failed: quadraticRegression: coefficients "
               "ill-defined"},
      {"mode 3, equal raw values", {2.0, 2.0, 2.0}, {5.0, 6.0, 7.0}, Mode::ID_MODE_LINEAR,
       kTrap + " Invalid calibration data: coefficients ill-defined: the raw values do not define a line (fewer than two different "
               "values)"},
  };
  for (Case const& c : cases) {
    std::string const message = messageOf<std::runtime_error>([&] { trap->Calibrate(trapData(c.raw, c.ref), modeOf(c.mode)); });
    EXPECT_EQ(message, c.message) << c.name;
  }
  // The fit comes first, then the physical constants.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { trap->Calibrate(linearData({1.0, 3.0}, {3.0, 7.0}), modeOf(Mode::ID_MODE_LINEAR)); }),
            "CalibratorHalvery::ExtractPhysicalCoefficients: inputData->GetPhysicalConstants() is not of type "
            "ICalibrationConstantsPhysicalHalvery.");
  // Same kind of data without ion-trap constants, but with a single point: the message is now that
  // of the fit, which proves the order of the two checks.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { trap->Calibrate(linearData({1.0}, {3.0}), modeOf(Mode::ID_MODE_LINEAR)); }),
            kTrap + " called with less than two data points in calibration mode ID_MODE_LINEAR. Not supported.");
}

TEST(LinearTrapHpcCalibrators, RecalibrationIsRefused) {
  // The refusal does not depend on the model, here a TOF1 model for all three calibrators. Asking
  // for the minimal number of calibrants throws as well instead of returning a count, so a caller
  // must be ready for the exception there too.
  for (ICalibratorPtr const& c : {linear, trap, hpc}) {
    ICalibrationTransformatorPtr const t = modelOf(tof1Of({150, 4e5}));
    EXPECT_EQ(messageOf<std::runtime_error>([&] { c->Recalibrate(*t, {100.0}, {1000.0}, Mode::ID_MODE_LINEAR); }),
              "Recalibration not supported by this calibrator.");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { c->getMinNumCalibrantsForFullRecal(Mode::ID_MODE_LINEAR); }),
              "Recalibration not supported by this calibrator.");
  }
}

/// HPC data of n calibrants over 150 to 2000 Da: a TOF1 truth with c2 and a smooth 3 ppm error.
ICalibrationDataHPCPtr hpcData(std::size_t n, std::uint64_t order, Spot* spot = nullptr) {
  Spot const s = spotOf({150, 4e5, 0.002}, spreadMasses(n, 150.0, 2000.0), 3.0, {150, 4e5, 0.002});
  // The optional output hands the caller the raw values and reference masses behind the record,
  // for checks against them or for building altered records.
  if (spot != nullptr) *spot = s;
  ICalibrationDataHPCPtr data = createCalibrationDataHPC(s.raw, s.references, kDelay, kBase);
  // The polynomial order travels in the record, not in the calibration mode.
  data->SetOrderPolynomial(order);
  return data;
}

TEST(HpcCalibrator, EveryOrderOfTheRecalibration) {
  // Order 0 stands for the default, which is 6: both must yield 7 coefficients, while order 10
  // yields 11. The 30 calibrants are enough for the highest order.
  for (std::uint64_t order : {0u, 6u, 7u, 8u, 9u, 10u}) {
    SCOPED_TRACE(order);
    Spot spot;
    ICalibrationDataHPCPtr const data = hpcData(30, order, &spot);
    ICalibrationTransformatorPtr const result = hpc->Calibrate(data, modeOf(ICalibrationMode::ID_MODE_HPC));
    auto const decorator = boost::dynamic_pointer_cast<ICalibrationTransformatorHPC>(result);
    // Fatal on purpose, since the lines below dereference the pointer. A failure here ends the
    // whole test, so the remaining orders do not run.
    ASSERT_TRUE(decorator);
    EXPECT_TRUE(decorator->GetUseHPC());

    // The inner model: temperature-compensating TOF1 constants (c2 of the generation, c0 and C1
    // fitted around the correction), no temperatures, the record's physical constants.
    ICalibrationTransformator const& inner = decorator->GetInternalTransformator();
    EXPECT_EQ(inner.GetStrategyID(), 9);
    auto const compensation =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(inner.GetFunctionalConstants());
    ASSERT_TRUE(compensation);
    EXPECT_TRUE(compensation->GetTemperatures().empty());
    Fitted const f = fittedOf(result);
    // The index is the raw time less the delay, divided by the base, so this holds only if both
    // values of the record reached the inner model.
    EXPECT_NEAR(inner.MassToDIndex(500.0), (inner.MassToRaw(500.0) - kDelay) / kBase, 1e-6);

    auto const polynomial = decorator->GetHPCPolynomial();
    // Exact comparison: the polynomial must carry the very c0 and c2 of the fitted model, not
    // values computed afresh.
    EXPECT_EQ(polynomial->GetC0(), f.c0);
    EXPECT_EQ(polynomial->GetC2(), f.c2);
    // The valid mass range reaches 1 Da beyond the calibrants on each side: 150 - 1 and 2000 + 1.
    EXPECT_EQ(polynomial->GetGlobalMinMass(), 149.0);
    EXPECT_EQ(polynomial->GetGlobalMaxMass(), 2001.0);
    EXPECT_EQ(polynomial->GetPolynomialCoefficients().size(), (order == 0 ? 6u : order) + 1);

    // The corrected model puts the calibrants on their reference masses.
    for (std::size_t i = 0; i < spot.raw.size(); ++i) {
      // The tolerance is 0.05 ppm, or 0.00005 Da at 1000 Da, whereas an error of 3 ppm there would
      // be 0.003 Da. An uncorrected model could not pass.
      EXPECT_NEAR(result->RawToMass(spot.raw[i]), spot.references[i], spot.references[i] * 0.05e-6) << spot.references[i];
    }
  }
}

TEST(HpcCalibrator, TheModeTakesNoPart) {
  ICalibrationDataHPCPtr const data = hpcData(12, 6);
  ICalibrationTransformatorPtr const a = hpc->Calibrate(data, modeOf(ICalibrationMode::ID_MODE_HPC));
  ICalibrationTransformatorPtr const b = hpc->Calibrate(data, modeOf(ICalibrationMode::ID_MODE_CUBIC_C1_DM));
  // Even a null mode is accepted, so the calibrator must not dereference it.
  ICalibrationTransformatorPtr const c = hpc->Calibrate(data, ICalibrationModePtr());
  EXPECT_TRUE(a->Equals(*b));
  EXPECT_TRUE(a->Equals(*c));
  Calibration::CalibratorHPC const calibrator;
  // Called directly, this step gives an empty result even for data that Calibrate fits. The HPC
  // constants are therefore to be taken from the calibrated model.
  EXPECT_FALSE(calibrator.ComputeFunctionalCoefficients(data, modeOf(0)));
}

TEST(HpcCalibrator, Failures) {
  // Only HPC records.
  Spot spot;
  // Called only to fill the spot; the returned record is not used.
  hpcData(12, 6, &spot);
  // The values are those of a good HPC record, so the type of the record alone causes the refusal.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { hpc->Calibrate(createCalibrationDataTOF(spot.raw, spot.references, kDelay, kBase), modeOf(0)); }),
            "Expected ICalibrationDataHPC.");
  // The first fit's refusals pass on.
  V raw = spot.raw;
  // One negative time among otherwise good values. The count still matches the references, so the
  // check for positive times is the one that must answer.
  raw[3] = -1.0;
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { hpc->Calibrate(createCalibrationDataHPC(raw, spot.references, kDelay, kBase), modeOf(0)); }),
            "qarn::calibration::Calibration::CheckPositiveness: Invalid calibration data: values: times negative");
  // Fewer calibrants than the order needs: a runtime error, which the order selection skips.
  EXPECT_NE(messageOf<std::runtime_error>([&] { hpc->Calibrate(hpcData(10, 10), modeOf(0)); }), "<no exception>");
  EXPECT_NE(messageOf<std::runtime_error>([&] { hpc->Calibrate(hpcData(8, 10), modeOf(0)); }), "<no exception>");
}

}  // namespace
}  // namespace qarn::calibration::test
