// The PSD fragment transformation: the apparent-mass curve with its continuation outside the range,
// the range narrowing around the parent mass, the monotonicity test and its refused bounds, the
// inverse with its bracket ends, the transformation without polynomial, the strategy id, the
// forwarded and refused operations, equality, copies and the readable text.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/psd/calibration_transformator_psd.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;
using V = std::vector<double>;

namespace {

ICalibrationTransformatorPtr instrumentBase() {
  return boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, instrumentGrid()));
}

/// A fast polynomial whose coefficients are `c` (OCP 0, USegment 1, parent mass = calibration
/// mass), over the indices 0 to 200000.
ICalibrationPolynomialPSDPtr plainPsd(V const& c, double uRefFull, double parentMass) {
  return createCalibrationPolynomialPSDFAST(c, V(c.size(), 0.0), uRefFull, 1.0, parentMass, parentMass, 0.0, 200000.0);
}

/// F(a) = 1 + 2 sqrt(a) - c2 a, rising up to a = (1 / c2)^2: 320 for c2 = 1 / sqrt(320).
ICalibrationPolynomialPSDPtr humped(double uRefFull) { return plainPsd({1.0, 2.0, -1.0 / std::sqrt(320.0)}, uRefFull, 300.0); }

}  // namespace

TEST(PsdModel, CurveAndContinuation) {
  CalibrationTransformatorPSD const t(instrumentBase(), instrumentPsdPolynomial());
  ICalibrationTransformator const& base = t.GetInternalTransformator();
  double const lo = base.DIndexToMass(0.0) - 0.001;
  double const hi = base.DIndexToMass(200000.0) + 0.001;
  auto f = [](double a) { return 0.45045 + 1.001 * 0.02 * std::sqrt(0.9) * std::sqrt(a) + 0.98098 * a; };
  EXPECT_NEAR(t.ApparentMassToMass(500.0), f(500.0), 1e-12);
  EXPECT_NEAR(t.ApparentMassToMass(lo), f(lo), 1e-12) << "at a bound the polynomial itself";
  EXPECT_NEAR(t.ApparentMassToMass(hi), f(hi), 1e-12);
  double mass = 0.0;
  double lowSlope = 0.0;
  double highSlope = 0.0;
  t.ApparentMassToMassDer(lo + 1e-6, mass, lowSlope);
  t.ApparentMassToMassDer(hi - 1e-6, mass, highSlope);
  EXPECT_NEAR(t.ApparentMassToMass(lo - 10.0), f(lo) - 10.0 * lowSlope, 1e-9) << "below: the slope just inside";
  EXPECT_NEAR(t.ApparentMassToMass(hi + 10.0), f(hi) + 10.0 * highSlope, 1e-9);
  EXPECT_TRUE(t.ApparentMassToMassDer(hi + 10.0, mass, highSlope));

  // RawToMass is F of the base's apparent mass; MassToRaw inverts it.
  EXPECT_EQ(t.RawToMass(30000.0), t.ApparentMassToMass(base.RawToMass(30000.0)));
  EXPECT_NEAR(t.RawToMass(t.MassToRaw(400.0)), 400.0, 1e-9);
  EXPECT_NEAR(t.DIndexToMass(t.MassToDIndex(800.0)), 800.0, 1e-9);
  EXPECT_EQ(t.GetPSDMode(), 2);

  // With URefFull at most 1e-12 the continuation of a new transformation is flat.
  ICalibrationPolynomialPSDFASTPtr const noVoltage(clone(instrumentPsdPolynomial()).release());
  noVoltage->SetURefFull(1e-12);
  CalibrationTransformatorPSD const flat(instrumentBase(), noVoltage);
  EXPECT_EQ(flat.ApparentMassToMass(hi + 500.0), flat.ApparentMassToMass(hi));
  EXPECT_EQ(flat.ApparentMassToMass(lo - 500.0), flat.ApparentMassToMass(lo));

  // Inside a range that starts below 0 a negative apparent mass gives 0: base mass 0 at index 0.
  auto const fromZero = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(2000.0, 4e5, 0.0, instrumentGrid()));
  CalibrationTransformatorPSD const zero(fromZero, instrumentPsdPolynomial());
  EXPECT_EQ(zero.ApparentMassToMass(-0.0005), 0.0);
  EXPECT_FALSE(zero.ApparentMassToMassDer(1e-33, mass, lowSlope));
  EXPECT_EQ(mass, 0.0);
  EXPECT_EQ(lowSlope, 0.0);
}

TEST(PsdModel, RangeNarrowsAroundTheParentMass) {
  // Monotonic over the whole range: the range stays.
  CalibrationTransformatorPSD const monotonic(instrumentBase(), instrumentPsdPolynomial());
  EXPECT_NE(monotonic.ToString().find("minAppMass = 1.36"), std::string::npos) << monotonic.ToString();

  // Rising to a = 320 and falling after it: with the slope at the parent mass 300 positive the range
  // becomes [0.6 pm, 1.05 pm]: 0.6 pm is still monotonic, 1.1 pm is past the top.
  CalibrationTransformatorPSD const t(instrumentBase(), humped(1.0));
  std::string const text = t.ToString();
  EXPECT_NE(text.find("\t minAppMass = 180, maxAppMass = 315\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t minAppMassValue = 180, maxAppMassValue = 315\n"), std::string::npos) << text;
  // The continuation slopes are those just inside the narrowed range.
  double mass = 0.0;
  double slope = 0.0;
  t.ApparentMassToMassDer(315.0 - 1e-6, mass, slope);
  EXPECT_NEAR(t.ApparentMassToMass(400.0), t.ApparentMassToMass(315.0) + 85.0 * slope, 1e-9);

  // Without URefFull nothing is narrowed; over the whole range the curve is not monotonic.
  CalibrationTransformatorPSD const unnarrowed(instrumentBase(), humped(0.0));
  EXPECT_EQ(unnarrowed.ToString().find("maxAppMass = 315"), std::string::npos);
  EXPECT_EQ(unnarrowed.CheckMonotonicity(300.0, 1.4, 1000.0), 0);
  EXPECT_EQ(unnarrowed.CheckMonotonicity(300.0, 180.0, 315.0), 1);
}

// The monotonicity test counts whole apparent masses between its bounds in 32 bits: bounds it
// cannot count are refused, and a long range is sampled rather than stepped through one by one.
TEST(PsdModel, MonotonicityTestRefusesBoundsItCannotCount) {
  CalibrationTransformatorPSD const t(instrumentBase(), instrumentPsdPolynomial());
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double lo, hi;
  };
  for (Case const c : {Case{-1.5, 100.0}, Case{1.0, -0.5}, Case{nan, 100.0}, Case{1.0, nan}, Case{1.0, inf}, Case{-inf, 10.0},
                       Case{1.0, 4294967296.0}, Case{4294967296.0, 4294967297.0}}) {
    std::string const message = messageOf<std::invalid_argument>([&] { t.CheckMonotonicity(300.0, c.lo, c.hi); });
    EXPECT_EQ(message.rfind("CalibrationTransformatorPSD::CheckMonotonicity: apparent-mass bounds outside [-1, 2^32)", 0), 0u)
        << c.lo << " " << c.hi << ": " << message;
  }
  // About 4e9 whole masses: sampled in about 2^20 steps instead of stepped through one by one.
  EXPECT_EQ(t.CheckMonotonicity(300.0, 0.0, 4.2e9), 1);
  // Short ranges and ranges starting just below 0 need no steps.
  EXPECT_EQ(t.CheckMonotonicity(300.0, -0.5, 1.5), 1);
  EXPECT_EQ(t.CheckMonotonicity(300.0, -0.9, 2.5), 1);
  EXPECT_EQ(t.CheckMonotonicity(300.0, 10.0, 5.0), 0) << "F(hi) > F(lo) fails";
  // Hostile arguments of the polynomial reach the test through the range and are refused there.
  ICalibrationPolynomialPSDFASTPtr const hostile(clone(instrumentPsdPolynomial()).release());
  hostile->SetMaxArg(std::numeric_limits<double>::quiet_NaN());
  EXPECT_THROW(CalibrationTransformatorPSD(instrumentBase(), hostile), std::invalid_argument);
}

TEST(PsdModel, InverseAndItsBracketEnds) {
  CalibrationTransformatorPSD const t(instrumentBase(), instrumentPsdPolynomial());
  for (double mass : {2.0, 50.0, 777.0, 1050.0}) {
    double const a = t.MassToApparentMass(mass);
    EXPECT_NEAR(t.ApparentMassToMass(a), mass, 1e-10 * mass + 1e-12) << mass;
    for (int mode : {0, 1, 2}) EXPECT_NEAR(t.MassToApparentMassImpl(mass, 500.0, mode), a, 1e-9 * a) << mode;
  }
  // Beyond the bracket: the end whose mass is closer.
  std::string const text = t.ToString();
  double const lo = t.MassToApparentMass(-100.0);
  double const hi = t.MassToApparentMass(1e6);
  EXPECT_LT(lo, 1.5);
  EXPECT_GT(hi, 1070.0);
  EXPECT_EQ(t.MassToApparentMass(-1e6), lo);
  EXPECT_EQ(t.MassToApparentMassImpl(1e6, 10.0, 1), hi);
  // A list starts each element from the one before it: results within the inversion's tolerance.
  V const masses{100.0, 101.0, 102.5, 900.0, 3.0};
  V apparent;
  t.MassesToApparentMasses(masses, apparent);
  ASSERT_EQ(apparent.size(), masses.size());
  for (std::size_t i = 0; i < masses.size(); ++i) EXPECT_NEAR(apparent[i], t.MassToApparentMass(masses[i]), 1e-9 * apparent[i]);
  t.MassesToApparentMasses(V{}, apparent);
  EXPECT_TRUE(apparent.empty());
}

TEST(PsdModel, WithoutPolynomialItIsItsBase) {
  ICalibrationTransformatorPtr const base = instrumentBase();
  CalibrationTransformatorPSD t(base, nullptr);
  EXPECT_EQ(t.GetPSDMode(), 3);
  EXPECT_EQ(t.MassToApparentMass(123.0), 123.0);
  EXPECT_EQ(t.ApparentMassToMass(123.0), 123.0);
  EXPECT_EQ(t.RawToMass(30000.0), base->RawToMass(30000.0));
  EXPECT_EQ(t.MassToRaw(500.0), base->MassToRaw(500.0));
  V out;
  t.MassToRaw(V{100.0, 200.0}, out);
  EXPECT_EQ(out, (V{base->MassToRaw(100.0), base->MassToRaw(200.0)}));
  EXPECT_TRUE(t.Equals(CalibrationTransformatorPSD(base, nullptr)));
  EXPECT_FALSE(t.Equals(CalibrationTransformatorPSD(base, instrumentPsdPolynomial())));
  EXPECT_FALSE(CalibrationTransformatorPSD(base, instrumentPsdPolynomial()).Equals(t));
  // Setting a polynomial and removing it again.
  t.SetPSDPolynomial(instrumentPsdPolynomial());
  EXPECT_EQ(t.GetPSDMode(), 2);
  t.SetPSDPolynomial(nullptr);
  EXPECT_EQ(t.RawToMass(30000.0), base->RawToMass(30000.0));
}

TEST(PsdModel, StrategyForwardingAndRefusals) {
  ICalibrationTransformatorPtr const base = instrumentBase();
  CalibrationTransformatorPSD t(base, instrumentPsdPolynomial());
  // The text form's header carries the strategy id, and its reader chooses the PSD layout by 6.
  EXPECT_EQ(t.GetStrategyID(), 6);
  EXPECT_EQ(t.GetTransformatorSerializeType(), 6);
  EXPECT_EQ(t.GetTransformatorSerializePraefix(), "V3.0CPSDCalibrationConstants");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { createTransformatorLike(t, nullptr, nullptr); }),
            "createTransformatorLike: unsupported transformator strategy 6.");

  // The calibration mode reported is the base's; the one set is only recorded.
  t.SetCalibMode(5);
  EXPECT_EQ(t.GetCalibMode(), base->GetCalibMode());
  EXPECT_NE(t.ToString().find("\t calibMode = 5\n"), std::string::npos);

  EXPECT_FALSE(t.GetMeasurementModeInfo());
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.SetMeasurementModeInfo(nullptr); }),
            "CalibrationTransformatorPSD::SetMeasurementModeInfo: PSD transformator does not have measurement modes.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.monotonicMassRange(10.0); }),
            "monotonicMassRange() not yet implemented for this particular transformator.");

  // Index offsets reach the innermost transformation, also through a second PSD layer; the range
  // does not move.
  CalibrationTransformatorPSD outer(boost::make_shared<CalibrationTransformatorPSD>(t), nullptr);
  std::string const before = t.ToString();
  outer.SetIndexOffset(3.0);
  EXPECT_EQ(outer.GetIndexOffset(), 3.0);
  EXPECT_EQ(dynamic_cast<CalibrationTransformatorPSD const&>(outer.GetInternalTransformator()).GetInternalTransformator().GetIndexOffset(),
            3.0);
  t.SetIndexOffset(3.0);
  EXPECT_EQ(t.IndexToRaw(0), base->IndexToRaw(3));
  EXPECT_EQ(t.ToString().substr(t.ToString().find("\t minIndex")), before.substr(before.find("\t minIndex")));

  // The window of IndexWidthToMass is moved up to start at index 0 and keeps its width.
  double const m = t.DIndexToMass(2.0);
  EXPECT_NEAR(t.IndexWidthToMass(m, 10.0), std::fabs(t.DIndexToMass(10.0) - t.DIndexToMass(0.0)), 1e-9);
}

TEST(PsdModel, EqualityCopiesAndRefusedPolynomials) {
  ICalibrationTransformatorPtr const base = instrumentBase();
  ICalibrationPolynomialPSDPtr const polynomial = instrumentPsdPolynomial();
  CalibrationTransformatorPSD const a(base, polynomial);
  EXPECT_TRUE(a.Equals(CalibrationTransformatorPSD(base, instrumentPsdPolynomial())));
  EXPECT_FALSE(a.Equals(CalibrationTransformatorPSD(base, humped(1.0))));
  EXPECT_FALSE(a.Equals(*base)) << "a bare model is no decorator";
  auto const hpc = createCalibrationTransformatorHPC(base, createCalibrationPolynomialHPC({1e-6}, 0, 0, 100, 2000));
  EXPECT_FALSE(a.Equals(*hpc)) << "a decorator over an equal model, but no PSD transformation";

  // The polynomial is shared with its creator; a copy of the transformation owns a copy of it.
  EXPECT_EQ(a.GetPSDPolynomial(), polynomial);
  std::unique_ptr<ICloneable> const copy = a.Clone();
  auto const& c = dynamic_cast<CalibrationTransformatorPSD const&>(*copy);
  EXPECT_NE(c.GetPSDPolynomial(), polynomial);
  EXPECT_TRUE(c.Equals(a));
  for (double raw : {3000.0, 30000.0, 51000.0}) EXPECT_EQ(c.RawToMass(raw), a.RawToMass(raw));

  // SPC and OCP of different lengths: refused, nothing changes.
  CalibrationTransformatorPSD t(base, polynomial);
  double const before = t.RawToMass(30000.0);
  ICalibrationPolynomialPSDFASTPtr const broken(clone(instrumentPsdPolynomial()).release());
  broken->SetOCPCoefficients({1.0});
  EXPECT_THROW(t.SetPSDPolynomial(broken), std::invalid_argument);
  EXPECT_EQ(t.RawToMass(30000.0), before);
  EXPECT_EQ(t.GetPSDPolynomial(), polynomial);
  EXPECT_EQ(messageOf<std::invalid_argument>([] { CalibrationTransformatorPSD(nullptr, instrumentPsdPolynomial()); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");

  std::string const text = CalibrationTransformatorPSD(base, createCalibrationPolynomialPSDFAST({1.0, 0.5}, {0.0, 0.0}, 0.0, 1.0,
                                                                                                 100.0, 100.0, 4000.0, 40000.0))
                               .ToString();
  EXPECT_EQ(text.rfind("CalibrationTransformatorPSD[ V3.0CPSDCalibrationConstants\n\t", 0), 0u);
  EXPECT_NE(text.find("\tCalibrationPolynomialPSDFAST[ \n"), std::string::npos);
  EXPECT_NE(text.find("\tPolynomial coefficients[1,0.5,\t] \n\t calibMode = -1\n\t minIndex = 4000, maxIndex = 40000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\t dLowDeriv = 0, dHighDeriv = 0\n] \n"), std::string::npos) << text;
}
