/*
 * Checks the fits that turn calibrant raw values and reference masses into an m/z transformation:
 * the TOF2 models, the linear TOF1 model, the HPC correction with a choice of order, and the
 * conversion to the temperature-compensated form. Calibrants are mostly generated from a known
 * transformation, so a fit can be compared with the model behind its data. The fits report failure
 * by returning false and logging, and deliver results through reference arguments. Tests therefore
 * preset those arguments with recognisable values, run the fit inside a log capture, and then
 * inspect arguments and text together.
 */
#include "calibrant_fixtures.hpp"
#include "log_capture.hpp"

#include <lcms-calibration/detail/model_fits.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>

#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace details_lcmscalibration;
using test::calibrantData;
using test::capturedLog;
using test::spreadMasses;
using M = CalibrationModel;

// Expected log lines contain this name, as in "[DEBUG] qarn.algorithm.LcmsCalibration: ", so
// changing it breaks the text comparisons below.
logging::Logger logger() { return logging::Logger::getLogger("qarn.algorithm.LcmsCalibration"); }

/// Largest deviation, in ppm, of the transformation's masses of the data's raw values from the
/// data's reference masses.
double worstPpm(calibration::ICalibrationTransformatorPtr const& t, calibration::ICalibrationDataHPCPtr const& data) {
  auto const raw = data->GetRawValues();
  auto const ref = data->GetReferenceMZ();
  double worst = 0.0;
  for (std::size_t i = 0; i < raw.size(); ++i) worst = std::max(worst, std::abs(t->RawToMass(raw[i]) - ref[i]) / ref[i] * 1e6);
  return worst;
}

TEST(MinimalCalibrants, PerModelAndPerList) {
  // Indexed by the numeric model value, so the order of the enumerators matters. The last five
  // entries are the HPC degrees 6 to 10, each needing its degree plus two calibrants.
  std::uint64_t const expected[] = {2, 3, 3, 4, 4, 5, 6, 8, 9, 10, 11, 12};
  for (int m = 0; m < 12; ++m) EXPECT_EQ(M::minimalNumberOfCalibrants(static_cast<M::model>(m)), expected[m]) << m;
  // For a list the least demanding model counts: needs of 12, 6 and 9 give 6. An empty list gives
  // 1000, more than any model needs, and not 0.
  EXPECT_EQ(minimalNumberOfCalibrants({}), 1000u);
  EXPECT_EQ(minimalNumberOfCalibrants({M::LinearMinimalPeaks, M::HPCDegree6}), 2u);
  EXPECT_EQ(minimalNumberOfCalibrants({M::HPCDegree10, M::EnhancedCubic, M::HPCDegree7}), 6u);
  // An unknown value is refused alone and also behind a valid model in a list, so the list version
  // looks at each entry even after it has found a small need.
  for (auto const& f : {std::function<void()>([] { M::minimalNumberOfCalibrants(static_cast<M::model>(12)); }),
                        std::function<void()>([] { minimalNumberOfCalibrants({M::Linear, static_cast<M::model>(12)}); })}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "CalibrationModel::minimalNumberOfCalibrants: unsupported calibration mode requested ");
    }
  }
}

TEST(ModelNames, RoundTripAndRefusal) {
  for (int m = 0; m < 12; ++m) EXPECT_EQ(M::fromString(M::toString(static_cast<M::model>(m))), m);
  EXPECT_EQ(M::toString(M::EnhancedQuadraticMinimalPeaks), "Enhanced Quadratic Minimal Peaks");
  // Unlike the calibrant count, the name of an unknown value is an empty text and not an error.
  EXPECT_EQ(M::toString(static_cast<M::model>(12)), "");
}

TEST(TransformerType, FourierTransformIsOneEverythingElseZero) {
  // A null transformation is allowed and counts as type 0, like the TOF models.
  EXPECT_EQ(typeOfTransformer({}), 0);
  EXPECT_EQ(typeOfTransformer(test::tof2Model()), 0);
  EXPECT_EQ(typeOfTransformer(test::tof1Model()), 0);
  EXPECT_EQ(typeOfTransformer(calibration::createCalibrationTransformatorFTMS(1e3, -2.0, 1e5, 1e8, 9e5, 1001u, false, 1, 0)),
            1);
}

/// One TOF2 fit with the model it recovers.
struct Tof2Case {
  char const* name;
  calibration::ICalibrationTransformatorPtr truth;
  std::size_t n;
  bool minimal;
  M::model expectedModel;
  // Calibrants minus fitted coefficients: the linear model has two, quadratic three, enhanced
  // quadratic four and enhanced cubic five. Seven calibrants in a linear fit leave 5; six in the
  // minimal enhanced quadratic fit leave 2.
  std::uint64_t expectedDof;
  // One common signature lets a single loop run all the fits.
  std::function<bool(logging::Logger&, std::uint64_t, calibration::ICalibrationDataHPCPtr const&, bool, M::model&,
                     calibration::ICalibrationTransformatorPtr&, std::uint64_t&, bool&)>
      fit;
  char const* debugLine;
};

std::vector<Tof2Case> tof2Cases() {
// Wraps a call in a lambda with the signature of Tof2Case::fit. The call text uses the lambda's
// parameter names (l, n, d, minimal, m, t, dof, tc), so these must stay in step. A comma outside
// parentheses would split the macro argument, which is why the cubic call has an extra pair around
// it.
#define QARN_FIT_LAMBDA(call)                                                                             \
  [](logging::Logger& l, std::uint64_t n, calibration::ICalibrationDataHPCPtr const& d, bool minimal, M::model& m, \
     calibration::ICalibrationTransformatorPtr& t, std::uint64_t& dof, bool& tc) { return call; }
  auto const linear = QARN_FIT_LAMBDA(TOF_LinearCalibration(l, n, d, minimal, m, t, dof, tc));
  auto const quadratic = QARN_FIT_LAMBDA(TOF_QuadraticCalibration(l, n, d, minimal, m, t, dof, tc));
  auto const enhQuadratic = QARN_FIT_LAMBDA(TOF_EnhQuadraticCalibration(l, n, d, minimal, m, t, dof, tc));
  // The cubic fit takes no `minimal` flag; the comma expression discards the parameter and returns
  // the result of the fit.
  auto const cubic = QARN_FIT_LAMBDA(((void)minimal, TOF_EnhCubicCalibration(l, n, d, m, t, dof, tc)));
#undef QARN_FIT_LAMBDA
  // The arguments are C0, C1, C2, C3 and DM. Each truth uses only terms its model can represent,
  // so the fit can recover it without a systematic remainder.
  auto const lin = test::tof2Model(150.0, 4e5);
  auto const quad = test::tof2Model(150.0, 4e5, 0.002);
  auto const enh = test::tof2Model(150.0, 4e5, 0.002, 0.0, 0.3);
  auto const cub = test::tof2Model(150.0, 4e5, 0.002, 1e-6, 0.3);
  return {
      {"linear minimal, 2 calibrants", lin, 2, true, M::LinearMinimalPeaks, 0, linear,
       "doing a linear TOF2 calibration with minimal peaks"},
      {"linear", lin, 7, false, M::Linear, 5, linear, "doing a linear TOF2 calibration"},
      {"quadratic minimal", quad, 3, true, M::QuadraticMinimalPeaks, 0, quadratic,
       "doing a quadratic TOF2 calibration with minimal peaks"},
      {"quadratic", quad, 8, false, M::Quadratic, 5, quadratic, "doing a quadratic TOF2 calibration"},
      {"enhanced quadratic minimal", enh, 6, true, M::EnhancedQuadraticMinimalPeaks, 2, enhQuadratic,
       "doing a enh quadratic TOF2 calibration with minimal peaks"},
      {"enhanced quadratic", enh, 9, false, M::EnhancedQuadratic, 5, enhQuadratic,
       "doing a enh quadratic TOF2 calibration"},
      {"enhanced cubic", cub, 10, false, M::EnhancedCubic, 5, cubic, "doing a cubic TOF2 calibration"},
  };
}

TEST(Tof2Fits, RecoverTheGeneratingModel) {
  auto log = logger();
  for (Tof2Case const& c : tof2Cases()) {
    auto const data = calibrantData(c.truth, spreadMasses(c.n));
    // Neither -1 nor 999 is a possible result here, so an output the fit forgets to write is
    // noticed.
    M::model model = static_cast<M::model>(-1);
    calibration::ICalibrationTransformatorPtr fitted;
    std::uint64_t dof = 999;
    bool tc = false;
    bool ok = false;
    std::string const out = capturedLog([&] { ok = c.fit(log, c.n, data, c.minimal, model, fitted, dof, tc); });
    ASSERT_TRUE(ok) << c.name << "\n" << out;
    EXPECT_EQ(model, c.expectedModel) << c.name;
    EXPECT_EQ(dof, c.expectedDof) << c.name;
    EXPECT_TRUE(tc) << c.name;
    // The search includes the closing line break. Without it, "doing a linear TOF2 calibration"
    // would also match the line of the minimal variant, which merely continues the same text.
    EXPECT_NE(out.find(std::string("[DEBUG] qarn.algorithm.LcmsCalibration: ") + c.debugLine + "\n"), std::string::npos)
        << c.name << "\n" << out;
    // The fit reproduces the generating model away from the calibrants as well.
    for (double const m : {200.0, 777.7, 1900.0})
      EXPECT_NEAR(fitted->MassToRaw(m), c.truth->MassToRaw(m), 1e-4) << c.name << " at " << m;
  }
}

TEST(Tof2Fits, ACalibratorErrorLeavesEveryOutputUnchanged) {
  auto log = logger();
  auto const truth = test::tof2Model();
  auto const masses = spreadMasses(10);
  auto data = calibrantData(truth, masses);
  auto negative = data->GetReferenceMZ();
  // One negative reference mass among ten is enough to make the calibrator fail for all of the
  // models; the raw values stay as generated.
  negative[3] = -negative[3];
  data->SetReferenceMZ(negative);

  struct Failure {
    Tof2Case fitCase;
    char const* text;
  };
  auto const cases = tof2Cases();
  // Matched to tof2Cases() by position, so a case added or moved there needs the same change here.
  // The enhanced quadratic fits report the quadratic text.
  char const* const texts[] = {
      ": tof2 linear transformer calibrate failed, most likely the calibration data are not appropriate",
      ": tof2 linear transformer calibrate failed, most likely the calibration data are not appropriate",
      ": tof2 quadratic transformer calibrate failed, most likely the calibration data are not appropriate",
      ": tof2 quadratic transformer calibrate failed, most likely the calibration data are not appropriate",
      ": tof2 quadratic transformer calibrate failed, most likely the calibration data are not appropriate",
      ": tof2 quadratic transformer calibrate failed, most likely the calibration data are not appropriate",
      ": tof2 cubic transformer calibrate failed, most likely the calibration data are not appropriate"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The presets are a TOF1 transformation, an HPC model and 77 degrees of freedom, none of which
    // a TOF2 fit of ten calibrants yields. Finding them afterwards proves that a failed fit wrote
    // nothing, not even a partial result.
    auto const sentinel = test::tof1Model();
    M::model model = M::HPCDegree9;
    calibration::ICalibrationTransformatorPtr fitted = sentinel;
    std::uint64_t dof = 77;
    bool tc = false;
    bool ok = true;
    std::string const out = capturedLog([&] { ok = cases[i].fit(log, 10, data, cases[i].minimal, model, fitted, dof, tc); });
    EXPECT_FALSE(ok) << cases[i].name;
    EXPECT_EQ(model, M::HPCDegree9);
    EXPECT_EQ(fitted, sentinel);
    EXPECT_EQ(dof, 77u);
    EXPECT_FALSE(tc);
    EXPECT_NE(out.find("[ERROR]"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(texts[i]) + "\n"), std::string::npos) << cases[i].name << "\n" << out;
  }
}

TEST(Tof2Fits, CalibrantsThatCannotDetermineTheModelAreAFailedFit) {
  // Masses clustered within 3.5 mDa, or repeated: the calibrator refuses the models the set cannot
  // determine, and the fit reports it as any other failed fit, leaving every output unchanged.
  auto log = logger();
  auto const truth = test::tof2Model(150.0, 4e5, 0.002, 1e-6, 0.3);
  std::vector<double> const clustered{622.0285, 622.0295, 622.0300, 622.0310, 622.0320,
                                      622.0290, 622.0305, 622.0315, 622.0288, 622.0312};
  std::vector<double> twoMasses;
  // Ten calibrants, but only two distinct masses: the count satisfies each model's minimum, while
  // the values determine no more than the two coefficients of a linear model.
  for (int k = 0; k < 5; ++k) twoMasses.insert(twoMasses.end(), {322.05, 1221.99});
  struct Set {
    char const* name;
    std::vector<double> masses;
    bool linearDetermined;
  };
  auto const cases = tof2Cases();
  for (Set const& set : {Set{"clustered", clustered, false}, Set{"two masses five times", twoMasses, true}}) {
    auto const data = calibrantData(truth, set.masses, [](double m) { return 0.2 * std::sin(m); });
    for (Tof2Case const& c : cases) {
      if (c.minimal) continue;
      // Only the plain linear fit on the two-mass set may succeed. The clustered set determines
      // none of the models, although its ten masses all differ.
      bool const expected = set.linearDetermined && c.expectedModel == M::Linear;
      auto const sentinel = test::tof1Model();
      M::model model = M::HPCDegree9;
      calibration::ICalibrationTransformatorPtr fitted = sentinel;
      std::uint64_t dof = 77;
      bool tc = false;
      // Starts as the opposite of the expected result, so the check cannot pass on a value the fit
      // never set.
      bool ok = !expected;
      std::string const out = capturedLog([&] { ok = c.fit(log, set.masses.size(), data, false, model, fitted, dof, tc); });
      EXPECT_EQ(ok, expected) << set.name << ", " << c.name << "\n" << out;
      if (expected) continue;
      EXPECT_EQ(fitted, sentinel) << set.name << ", " << c.name;
      EXPECT_EQ(model, M::HPCDegree9);
      EXPECT_EQ(dof, 77u);
      EXPECT_NE(out.find("[ERROR]"), std::string::npos) << set.name << ", " << c.name << "\n" << out;
      EXPECT_NE(out.find("transformer calibrate failed, most likely the calibration data are not appropriate\n"),
                std::string::npos)
          << out;
    }
    // The linear TOF1 fit must draw the same line between the two sets as the linear TOF2 fit, and
    // must likewise keep the old pointer on failure.
    calibration::ICalibrationTransformatorPtr const sentinel = test::tof1Model();
    calibration::ICalibrationTransformatorPtr fitted = sentinel;
    bool ok = !set.linearDetermined;
    std::string const out = capturedLog([&] { ok = LinearTOFTransformer(log, data, fitted); });
    EXPECT_EQ(ok, set.linearDetermined) << set.name << "\n" << out;
    if (!set.linearDetermined) {
      EXPECT_EQ(fitted, sentinel);
    }
  }
}

TEST(LinearTof1Fit, RecoversALinearTof1ModelAndFailsQuietly) {
  auto log = logger();
  // The third coefficient is 0, which makes the generating model one that a linear TOF1 fit can
  // match.
  auto const truth = test::tof1Model(150.0, 4e5, 0.0);
  auto const data = calibrantData(truth, spreadMasses(5));
  calibration::ICalibrationTransformatorPtr fitted;
  ASSERT_TRUE(LinearTOFTransformer(log, data, fitted));
  EXPECT_LT(worstPpm(fitted, data), 1e-6);

  auto negative = data->GetReferenceMZ();
  negative[0] = -1.0;
  data->SetReferenceMZ(negative);
  // The pointer holds the result of the successful fit above; the failed one must leave exactly
  // that object in place.
  auto const before = fitted;
  std::string const out = capturedLog([&] { EXPECT_FALSE(LinearTOFTransformer(log, data, fitted)); });
  EXPECT_EQ(fitted, before);
  EXPECT_NE(out.find(": linear transformer calibrate failed, most likely the calibration data are not appropriate\n"),
            std::string::npos)
      << out;
}

/// Calibrants of a TOF1 model with a smooth 3 ppm error, so that the HPC correction has work.
calibration::ICalibrationDataHPCPtr hpcData(std::size_t n) {
  return calibrantData(test::tof1Model(), spreadMasses(n), [](double m) { return 3.0 * std::sin(m / 400.0); });
}

struct HpcResult {
  bool ok;
  M::model model;
  calibration::ICalibrationTransformatorPtr transformator;
  std::uint64_t dof;
  std::string log;
};

// Runs one HPC fit and returns its outputs with the log. Model -1, an empty transformator and 999
// degrees of freedom are the presets, so tests can tell "not written" from a result. The calibrant
// data are shared with the caller and changed by the fit: the polynomial order it last tried
// remains set in them.
HpcResult runHpc(std::uint64_t lowest, std::uint64_t highest, std::size_t n, std::vector<double> const& sd,
                 calibration::ICalibrationDataHPCPtr const& data) {
  auto log = logger();
  HpcResult r{false, static_cast<M::model>(-1), {}, 999, {}};
  r.log = capturedLog([&] { r.ok = TOF_HPCCalibration(log, lowest, highest, n, sd, data, r.model, r.transformator, r.dof); });
  return r;
}

/// The orders of the "bestOrder" DEBUG line.
std::string bestOrderLine(std::string const& log) {
  // Returns the text between the fixed prefix and the end of the line, such as "7 7 7 7". A
  // missing line gives "(none)", so a comparison fails with readable text.
  auto const at = log.find("bestOrder AIC, AICc, BIC, MANR ");
  if (at == std::string::npos) return "(none)";
  auto const start = at + std::string("bestOrder AIC, AICc, BIC, MANR ").size();
  return log.substr(start, log.find('\n', start) - start);
}

TEST(HpcFit, OrderRangeIsClampedByTheCalibrantCount) {
  // 12 calibrants: orders 6 to 8 (12 - 4); 10 calibrants: order 6 only.
  for (std::size_t const n : {12u, 10u}) {
    auto const data = hpcData(n);
    HpcResult const r = runHpc(6, 10, n, std::vector<double>(n, 1e-3), data);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_GE(r.model, M::HPCDegree6);
    EXPECT_LE(r.model, n == 12 ? M::HPCDegree8 : M::HPCDegree6);
    EXPECT_EQ(data->GetOrderPolynomial(), n == 12 ? 8u : 6u) << "the last order tried stays in the data";
    // The model value is the order plus one, so this is n - 1 - order: 12 calibrants at order 7
    // leave 11 - 7 = 4.
    EXPECT_EQ(r.dof, (n - 1) - (static_cast<std::uint64_t>(r.model) - 1));
    // The generated error has an amplitude of 3 ppm, so staying below that shows that the
    // correction removed part of it.
    EXPECT_LT(worstPpm(r.transformator, data), 3.0);
  }
  // Orders given outside 6..10 are clamped into it.
  auto const data = hpcData(20);
  HpcResult const r = runHpc(2, 40, 20, std::vector<double>(20, 1e-3), data);
  ASSERT_TRUE(r.ok);
  // The order left in the data is the last one tried, which shows that the upper limit of 40
  // became 10.
  EXPECT_EQ(data->GetOrderPolynomial(), 10u);
}

// With the lower limit above the upper one no order is tried. The best order is then still 0,
// which the range check names in the second message, and the model output keeps its preset.
TEST(HpcFit, InvertedRangeLogsAndFails) {
  auto const data = hpcData(20);
  HpcResult const r = runHpc(8, 7, 20, std::vector<double>(20, 1e-3), data);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.model, static_cast<M::model>(-1));
  EXPECT_NE(r.log.find("[ERROR] qarn.algorithm.LcmsCalibration: maxOrder 7 < minOrder 8\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("CalibrationModel::HPCModel: the order 0is not within the defined range of 6-10: hpc transformer "
                       "calibrate failed, most likely the calibration data are not appropriate"),
            std::string::npos)
      << r.log;
}

TEST(HpcFit, FewerThanSixStandardDeviationsFitNothing) {
  auto const data = hpcData(12);
  auto const sentinel = test::tof1Model();
  auto log = logger();
  std::uint64_t order = 42, dof = 43;
  // Five standard deviations admit no order even though there are twelve calibrants, so the length
  // of that list limits the fit too. The direct call shows that order and degrees of freedom stay
  // as preset; the run through runHpc shows the error this leads to.
  EXPECT_FALSE(HPCCalibrationWithVariableOrder(log, {6, 10}, data, std::vector<double>(5, 1e-3), order, dof));
  EXPECT_EQ(order, 42u);
  EXPECT_EQ(dof, 43u);
  HpcResult const r = runHpc(6, 10, 12, std::vector<double>(5, 1e-3), data);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.transformator) << "the empty result is stored";
  EXPECT_NE(r.log.find("the order 0is not within the defined range of 6-10"), std::string::npos) << r.log;
}

// Order 7 lies within the limit of 12 - 4 = 8. As the only candidate it must be the choice of all
// four criteria, AIC, AICc, BIC and MANR.
TEST(HpcFit, ChosenOrderSevenWithTwelveCalibrants) {
  auto const data = hpcData(12);
  HpcResult const r = runHpc(7, 7, 12, std::vector<double>(12, 1e-3), data);
  ASSERT_TRUE(r.ok) << r.log;
  EXPECT_EQ(r.model, M::HPCDegree7);
  EXPECT_EQ(r.dof, 4u);
  EXPECT_EQ(bestOrderLine(r.log), "7 7 7 7");
}

// Orders are tried upwards, and a later one must be strictly better to replace the current best.
// Equal values therefore keep order 6, with 19 - 6 = 13 degrees of freedom. NaN compares false
// with every number, so no later order can count as better there either, and the fit still
// succeeds.
TEST(HpcFit, TiesAndNaNGoToTheLowestOrder) {
  auto const data = hpcData(20);
  // Infinite standard deviations make every normalised residual 0: all AIC values are equal.
  HpcResult const tie = runHpc(6, 10, 20, std::vector<double>(20, std::numeric_limits<double>::infinity()), data);
  ASSERT_TRUE(tie.ok) << tie.log;
  EXPECT_EQ(tie.model, M::HPCDegree6);
  EXPECT_EQ(tie.dof, 13u);
  // One NaN (a calibrant averaged from one peak) makes every criterion NaN.
  std::vector<double> sd(20, 1e-3);
  sd[4] = std::numeric_limits<double>::quiet_NaN();
  HpcResult const nan = runHpc(6, 10, 20, sd, data);
  ASSERT_TRUE(nan.ok) << nan.log;
  EXPECT_EQ(nan.model, M::HPCDegree6);
  EXPECT_EQ(bestOrderLine(nan.log), "6 6 6 6");
}

TEST(HpcFit, AicChoosesTheOrderThatDescribesTheData) {
  auto const data = hpcData(40);
  HpcResult const r = runHpc(6, 10, 40, std::vector<double>(40, 1e-4), data);
  ASSERT_TRUE(r.ok) << r.log;
  auto const orders = bestOrderLine(r.log);
  // The first number of the line is the AIC choice, and it must be the order of the reported
  // model. The other three criteria are logged but may name different orders.
  EXPECT_EQ(orders.substr(0, orders.find(' ')), std::to_string(static_cast<int>(r.model) - 1)) << orders;
  EXPECT_EQ(r.dof, 39u - (static_cast<std::uint64_t>(r.model) - 1));
}

TEST(HpcFit, ANonRuntimeCalibratorErrorIsAFailedFitThatNeverEscapes) {
  auto const data = hpcData(12);
  auto negative = data->GetReferenceMZ();
  negative[2] = -negative[2];
  data->SetReferenceMZ(negative);
  // Starts zeroed, so the -1 and 999 found below can only be the presets of runHpc, left untouched
  // by the failed fit.
  HpcResult r{};
  EXPECT_NO_THROW(r = runHpc(6, 10, 12, std::vector<double>(12, 1e-3), data));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.model, static_cast<M::model>(-1));
  EXPECT_EQ(r.dof, 999u);
  EXPECT_NE(r.log.find(": hpc transformer calibrate failed, most likely the calibration data are not appropriate"),
            std::string::npos)
      << r.log;
}

TEST(TemperatureCompensatedForm, KeepsTheCoefficientsAndTheMasses) {
  auto log = logger();
  auto const fitted = test::tof2Model(150.0, 4e5, 0.002, 1e-6, 0.3);
  // The conversion replaces the pointer it is given. The second pointer keeps the fitted
  // transformation reachable for the comparisons below.
  auto t = fitted;
  ASSERT_TRUE(tempCompTOF2Transformer(log, t));
  ASSERT_NE(t, fitted);
  // The strategy ID tells the two forms apart: 12 for plain TOF2, 13 with temperature
  // compensation.
  EXPECT_EQ(t->GetStrategyID(), 13);
  auto const k = boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTOF2>(t->GetFunctionalConstants());
  ASSERT_TRUE(k);
  EXPECT_EQ(k->GetC0(), 150.0);
  EXPECT_EQ(k->GetC1(), 4e5);
  EXPECT_EQ(k->GetC2(), 0.002);
  EXPECT_EQ(k->GetC3(), 1e-6);
  EXPECT_EQ(k->GetDM(), 0.3);
  // The same constants object must offer both interfaces, the TOF2 coefficients and the
  // temperature compensation.
  EXPECT_TRUE(boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTemperatureCompensation>(k));
  // Adding the compensation must not shift any mass by itself, so both forms agree at a low and a
  // high raw value.
  for (double const raw : {30000.0, 90000.0}) EXPECT_DOUBLE_EQ(t->RawToMass(raw), fitted->RawToMass(raw));
  EXPECT_EQ(fitted->GetStrategyID(), 12) << "the fitted transformation itself is never changed";
}

TEST(TemperatureCompensatedForm, OtherModelsAreRefusedUnchanged) {
  auto log = logger();
  // A TOF1 model and a null pointer take the same path: false, an error in the log, and the
  // pointer as it was.
  for (auto const& original : {test::tof1Model(), calibration::ICalibrationTransformatorPtr()}) {
    auto t = original;
    bool ok = true;
    std::string const out = capturedLog([&] { ok = tempCompTOF2Transformer(log, t); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(t, original);
    EXPECT_NE(out.find(": tof2 temperature compensation definition failed, most likely the calibration data are not "
                       "appropriate\n"),
              std::string::npos)
        << out;
  }
}

}  // namespace
}  // namespace qarn::algorithm
