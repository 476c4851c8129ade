// The ZELT1 and ZELT2 fragment transformations: their worked examples, the tangent continuation,
// the inversion brackets (ZELT1's widening for one call only, visible failures), ZELT2's parent
// mass, global polynomial (inverted on the way back), warm start per thread and object, the
// forwarded and refused operations, equality, copies and texts.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt1.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt2.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <omp.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;
using V = std::vector<double>;

namespace {

char const* const kZelt1Failed = "Zelt1 MassToRaw: unable to invert polynomial.";
char const* const kZelt2Failed = "Zelt2 RawToMass: unable to invert polynomial.";
double const kStart = 44.721359549995796;

/// A TOF1 model whose raw value is the index (delay 0, one raw unit per sample).
ICalibrationTransformatorPtr unitGridBase() {
  return boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(0.0, 1e12, 0.0, {0.0, 1.0}));
}

/// A ZELT1 polynomial used at its calibration parent mass (500), so its coefficients are z.
ICalibrationPolynomialZELT1Ptr zelt1Polynomial(V z, double minTime, double maxTime, double timeCorr, int minIndex, int maxIndex,
                                               bool ignore) {
  ICalibrationPolynomialZELT1Ptr p = createCalibrationPolynomialZELT1();
  p->SetZELTCoefficients(z);
  p->SetParentMassCalib(500.0);
  p->SetParentMass(500.0);
  p->SetMinCalibTime(minTime);
  p->SetMaxCalibTime(maxTime);
  p->SetTimeCorr(timeCorr);
  p->SetMinIndex(minIndex);
  p->SetMaxIndex(maxIndex);
  p->SetIgnoreIndexBounds(ignore);
  return p;
}

/// Mass = corrected time (f(x) = x on [0, 100]), raw = index, time correction `timeCorr`.
CalibrationTransformatorZELT1 identityZelt1(double timeCorr, int minIndex, int maxIndex, bool ignore) {
  return {zelt1Polynomial({0, 0, 1}, 0, 100, timeCorr, minIndex, maxIndex, ignore), unitGridBase()};
}

CalibrationTransformatorZELT2 instrumentZelt2(bool globalEnabled) {
  return {instrumentZelt2Polynomial(globalEnabled),
          boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, instrumentGrid()))};
}

}  // namespace

TEST(Zelt1Model, WorkedExamples) {
  // Mass equals the corrected time: raw 11 with time correction 2 is mass 9, and back.
  CalibrationTransformatorZELT1 const t(zelt1Polynomial({0, 0, 1}, 0, 20, 2, 0, 30, false), unitGridBase());
  EXPECT_EQ(t.RawToMass(11.0), 9.0);
  EXPECT_NEAR(t.MassToRaw(9.0), 11.0, 1e-6);

  // Above the calibration times the mass follows the tangent: x^2 at 10 is 100 with slope 20.
  CalibrationTransformatorZELT1 const square(zelt1Polynomial({0, 0, 0, 0, 1}, 0, 10, 0, 0, 30, false), unitGridBase());
  EXPECT_NEAR(square.RawToMass(12.0), 140.0, 1e-9);
  EXPECT_NEAR(square.RawToMass(5.0), 25.0, 1e-12);

  // The polynomial is scaled to the parent mass: p(x) = (PM/PMcal) z(x sqrt(PMcal/PM)).
  ICalibrationPolynomialZELT1Ptr const scaled = zelt1Polynomial({0, 0, 0, 0, 1}, 0, 1000, 0, 0, 30, false);
  scaled->SetParentMass(250.0);
  CalibrationTransformatorZELT1 const quarter(scaled, unitGridBase());
  EXPECT_NEAR(quarter.RawToMass(10.0), 0.5 * std::pow(10.0 * std::sqrt(2.0), 2), 1e-9);

  // A parent mass not above 1e-12: the held copy has no coefficients, the mass is 0 everywhere.
  ICalibrationPolynomialZELT1Ptr const unscaled = zelt1Polynomial({1, 2, 3}, 0, 20, 0, 0, 30, false);
  unscaled->SetParentMass(0.0);
  unscaled->SetPolynomialCoefficients({1, 2, 3});
  CalibrationTransformatorZELT1 const zero(unscaled, unitGridBase());
  for (double raw : {-5.0, 0.0, 7.0, 500.0}) EXPECT_EQ(zero.RawToMass(raw), 0.0) << raw;

  // Index forms round half up.
  CalibrationTransformatorZELT1 const identity = identityZelt1(0, 0, 100, false);
  EXPECT_EQ(identity.MassToIndex(2.5), 3);
  EXPECT_EQ(identity.MassToIndex(2.49), 2);
  EXPECT_DOUBLE_EQ(identity.IndexToMass(7), 7.0);
  EXPECT_DOUBLE_EQ(identity.DIndexToMass(7.25), 7.25);
}

// A mass the bracket does not reach has no raw value: the conversion says so instead of answering
// raw 0, which the index forms would turn into an ordinary index.
TEST(Zelt1Model, MassToRawFailsVisibly) {
  CalibrationTransformatorZELT1 const t = identityZelt1(2, 10, 30, false);  // bracket: corrected times 7 to 29
  for (double mass : {1000.0, 3.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToRaw(mass); }), kZelt1Failed) << mass;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToIndex(mass); }), kZelt1Failed) << mass;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToDIndex(mass); }), kZelt1Failed) << mass;
  }
  try {
    t.MassToRaw(1000.0);
  } catch (std::runtime_error const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
  V masses(200, 20.0);
  masses[150] = 1000.0;
  std::vector<int> indices;
  int const threads = omp_get_max_threads();
  omp_set_num_threads(4);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToIndex(masses, indices); }),
            "Transformation failed, most likely due to bad calibration constants.");
  omp_set_num_threads(threads);
  V few{20.0, 1000.0};
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToRaw(few); }), kZelt1Failed);
}

// With the ignore-index-bounds flag a conversion widens its own copy of the bracket: nothing is
// written to the shared transformation, so the answers do not depend on what was converted
// before, on which thread, or in which order.
TEST(Zelt1Model, WideningBelongsToTheCall) {
  CalibrationTransformatorZELT1 const t = identityZelt1(2, 10, 30, true);
  std::unique_ptr<ICloneable> const before = t.Clone();
  double const inside = t.MassToRaw(20.0);
  EXPECT_NEAR(t.MassToRaw(1000.0), 1002.0, 1e-6) << "upper end widened by doubling";
  EXPECT_NEAR(t.MassToRaw(3.0), 5.0, 1e-6) << "lower end widened by halving";
  EXPECT_EQ(bitsOf(t.MassToRaw(20.0)), bitsOf(inside)) << "an earlier widening does not move later answers";
  auto const& fresh = dynamic_cast<CalibrationTransformatorZELT1 const&>(*before);
  EXPECT_EQ(bitsOf(fresh.MassToRaw(1000.0)), bitsOf(t.MassToRaw(1000.0)));
  // Without the flag the original bracket applies again.
  t.GetZELTPolynomial()->SetIgnoreIndexBounds(false);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToRaw(1000.0); }), kZelt1Failed);
  t.GetZELTPolynomial()->SetIgnoreIndexBounds(true);

  // Many threads widening at once give the answers of one thread.
  V masses;
  for (int i = 0; i < 4000; ++i) masses.push_back(1.0 + 0.75 * i);
  V expected;
  for (double m : masses) expected.push_back(t.MassToRaw(m));
  std::vector<V> got(8);
  std::vector<std::thread> workers;
  for (std::size_t k = 0; k < got.size(); ++k) {
    workers.emplace_back([&, k] {
      for (double m : masses) got[k].push_back(t.MassToRaw(m));
    });
  }
  for (std::thread& w : workers) w.join();
  for (V const& g : got) {
    ASSERT_EQ(g.size(), expected.size());
    for (std::size_t i = 0; i < g.size(); ++i) ASSERT_EQ(bitsOf(g[i]), bitsOf(expected[i])) << i;
  }
}

TEST(Zelt1Model, WidthsForwardedAndRefusedOperations) {
  CalibrationTransformatorZELT1 t = identityZelt1(0, 0, 100, false);
  EXPECT_NEAR(t.IndexWidthToMass(1.0, 4.0), 4.0, 1e-9) << "the window starts at index 0 and keeps its width";
  EXPECT_NEAR(t.MassWidthToIndex(1.0, 4.0), 4.0, 1e-9) << "the window starts at the mass of index 0";
  EXPECT_NEAR(t.MassWidthToIndex(50.0, 4.0), 4.0, 1e-9);

  // The time correction is read on every call.
  t.GetZELTPolynomial()->SetTimeCorr(5.0);
  EXPECT_DOUBLE_EQ(t.RawToMass(12.0), 7.0);
  t.GetZELTPolynomial()->SetTimeCorr(0.0);

  // Index and raw arithmetic, constants and index offset are the base's; the bracket stays.
  t.SetIndexOffset(2.0);
  EXPECT_EQ(t.GetIndexOffset(), 2.0);
  EXPECT_EQ(t.IndexToRaw(0), 2.0);
  EXPECT_EQ(t.RawToDIndex(5.0), 3.0);
  EXPECT_TRUE(t.GetPhysicalConstants()->Equals(unitGridBase()->GetPhysicalConstants()));
  EXPECT_TRUE(t.GetFunctionalConstants()->Equals(unitGridBase()->GetFunctionalConstants()));
  EXPECT_FALSE(t.GetMeasurementModeInfo());
  t.SetCalibMode(4);
  EXPECT_EQ(t.GetCalibMode(), 4);

  EXPECT_EQ(t.GetStrategyID(), 7);
  EXPECT_EQ(t.GetTransformatorSerializeType(), 7);
  EXPECT_EQ(t.ToString().rfind("CalibrationTransformatorZELT1[ V3.0CZELTCalibrationConstants\n\t", 0), 0u);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.SetMeasurementModeInfo(nullptr); }),
            "CalibrationTransformatorZELT::SetMeasurementModeInfo: ZELT transformator does not have measurement modes.");
  std::string const notYet = "Not implemented yet.";
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.setCurrentParentMass(1, 2); }), notYet);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.getCurrentParentMass(); }), notYet);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.getCurrentReferenceTime(); }), notYet);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.setInterpolationMode(1); }), notYet);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.getInterpolationMode(); }), notYet);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.monotonicMassRange(10.0); }),
            "monotonicMassRange() not yet implemented for this particular transformator.");
}

TEST(Zelt1Model, EqualityCopiesAndPolynomialChanges) {
  ICalibrationPolynomialZELT1Ptr const p = instrumentZelt1Polynomial(true);
  auto const base = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, instrumentGrid()));
  auto const otherFunctional = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(7.0, 3e5, 0.0, instrumentGrid()));
  CalibrationTransformatorZELT1 const a(p, base);
  CalibrationTransformatorZELT1 const b(p, otherFunctional);
  EXPECT_TRUE(a.Equals(b)) << "functional constants take no part";
  CalibrationTransformatorZELT1 const otherGrid(p, boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5)));
  EXPECT_FALSE(a.Equals(otherGrid));
  CalibrationTransformatorZELT2 const zelt2 = instrumentZelt2(false);
  EXPECT_FALSE(a.Equals(zelt2));
  EXPECT_FALSE(zelt2.Equals(a));
  EXPECT_FALSE(a.Equals(*base));

  // A copy converts exactly like its source; its polynomial has no coefficients of its own.
  std::unique_ptr<ICloneable> const copy = a.Clone();
  auto const& c = dynamic_cast<CalibrationTransformatorZELT1 const&>(*copy);
  for (double raw : {3000.0, 20000.0, 49000.0, 70000.0}) EXPECT_EQ(bitsOf(c.RawToMass(raw)), bitsOf(a.RawToMass(raw)));
  for (double mass : {40.0, 900.0, 2800.0}) EXPECT_EQ(bitsOf(c.MassToRaw(mass)), bitsOf(a.MassToRaw(mass)));
  EXPECT_TRUE(c.GetZELTPolynomial()->GetPolynomialCoefficients().empty());
  EXPECT_TRUE(c.Equals(a));

  // A polynomial of another kind, or none, is refused and nothing changes.
  CalibrationTransformatorZELT1 t(p, base);
  double const before = t.RawToMass(30000.0);
  std::string const refused = "clone(boost::shared_ptr<T>) expects a non-null pointer";
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { t.SetZELTPolynomial(instrumentZelt2Polynomial(false)); }), refused);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { t.SetZELTPolynomial(nullptr); }), refused);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { CalibrationTransformatorZELT1(p, nullptr); }), refused);
  EXPECT_EQ(t.RawToMass(30000.0), before);
  // The held polynomial is a copy: the caller's changes do not reach it.
  p->SetParentMass(700.0);
  EXPECT_EQ(t.RawToMass(30000.0), before);
  t.SetZELTPolynomial(p);
  EXPECT_NE(t.RawToMass(30000.0), before);
}

TEST(Zelt2Model, ParentMassAndReferenceTime) {
  CalibrationTransformatorZELT2 t = instrumentZelt2(false);
  EXPECT_EQ(t.getCurrentParentMass(), 1000.0);
  EXPECT_EQ(t.getCurrentReferenceTime(), 5.0);
  double const rawAt1000 = t.MassToRaw(500.0);
  t.setCurrentParentMass(1200.0, 25.0);
  EXPECT_EQ(t.getCurrentParentMass(), 1200.0);
  EXPECT_EQ(t.getCurrentReferenceTime(), 25.0);
  EXPECT_EQ(t.GetZELTPolynomial()->GetTimeZELT(), 25.0);
  EXPECT_EQ(t.GetZELTPolynomial()->GetParentMass(), 1200.0);
  EXPECT_NE(t.MassToRaw(500.0), rawAt1000);
  EXPECT_NEAR(t.RawToMass(t.MassToRaw(500.0)), 500.0, 1e-9);
  EXPECT_EQ(t.getInterpolationMode(), 0);
  t.setInterpolationMode(10);
  EXPECT_EQ(t.getInterpolationMode(), 10);
  EXPECT_NEAR(t.RawToMass(t.MassToRaw(500.0)), 500.0, 1e-9);
}

// With an enabled global polynomial MassToRaw corrects the mass before the square root; RawToMass
// undoes that correction, so the two stay inverses.
TEST(Zelt2Model, RoundTripsWithAndWithoutTheGlobalPolynomial) {
  CalibrationTransformatorZELT2 const identity = instrumentZelt2(false);
  CalibrationTransformatorZELT2 const global = instrumentZelt2(true);
  for (double mass : {0.5, 10.0, 500.0, 1999.0, 3000.0}) {
    EXPECT_NEAR(identity.RawToMass(identity.MassToRaw(mass)), mass, 1e-9 * mass) << mass;
    EXPECT_NEAR(global.RawToMass(global.MassToRaw(mass)), mass, 1e-9 * mass) << mass;
    // The global polynomial moves the raw value by its correction (about 2e-5 relative).
    EXPECT_NEAR(identity.RawToMass(global.MassToRaw(mass)), 1.00002 * mass + 0.001, 1e-9 * mass) << mass;
  }
  EXPECT_EQ(identity.monotonicMassRange(500.0), std::make_pair(0.0, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(identity.usableMassRange(500.0, 1e-3), identity.monotonicMassRange(500.0));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { identity.monotonicMassRange(-1.0); }), "m0 argument out of expected range.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { global.monotonicMassRange(500.0); }),
            "Zelt2: monotonicMassRange() available only for disabled global polynomial.");

  ICalibrationPolynomialZELT2Ptr const bad = instrumentZelt2Polynomial(false);
  bad->SetGlobalPolynomial(createCalibrationPolynomialSimple({1.0}, 1000.0, 0.0, 1.0));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { CalibrationTransformatorZELT2(bad, unitGridBase()); }),
            "Bad global-poly coefficients.");
}

TEST(Zelt2Model, InversionEdges) {
  CalibrationTransformatorZELT2 const t = instrumentZelt2(false);
  // w beyond the argument range (w_max about 84.85) follows the tangent.
  double const far = t.MassToRaw(100.0 * 100.0);
  auto const zelt2 = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT2>(t.GetZELTPolynomial());
  EXPECT_LT(zelt2->GetZelt2Polynomial()->GetMaxArg(), std::sqrt(10000.0));
  EXPECT_NEAR(t.RawToMass(far), 10000.0, 1e-8);
  // Below B(0) no w >= 0 exists.
  double const startBefore = t.startValueOfThisThread();
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.RawToMass(100.0); }), kZelt2Failed);
  EXPECT_EQ(t.startValueOfThisThread(), startBefore) << "a failed inversion keeps the start value";
  try {
    t.RawToMass(100.0);
  } catch (std::runtime_error const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
  EXPECT_NEAR(t.IndexWidthToMass(t.DIndexToMass(1.0), 10.0), std::fabs(t.DIndexToMass(10.0) - t.DIndexToMass(0.0)), 1e-9);
}

// The warm start belongs to the pair of object and thread: a thread starts at the w of mass 2000,
// keeps its own last solution, and a new object (or a copy) never starts from another's.
TEST(Zelt2Model, StartValuesBelongToTheObjectAndTheThread) {
  auto zelt2 = std::make_unique<CalibrationTransformatorZELT2>(instrumentZelt2(false));
  EXPECT_EQ(zelt2->startValueOfThisThread(), kStart);
  double const raw = zelt2->MassToRaw(400.0);
  double const mass = zelt2->RawToMass(raw);
  EXPECT_NEAR(zelt2->startValueOfThisThread(), std::sqrt(mass), 1e-12);

  double seenOnOtherThread = 0.0;
  std::thread([&] { seenOnOtherThread = zelt2->startValueOfThisThread(); }).join();
  EXPECT_EQ(seenOnOtherThread, kStart);

  std::unique_ptr<ICloneable> const copy = zelt2->Clone();
  EXPECT_EQ(dynamic_cast<CalibrationTransformatorZELT2 const&>(*copy).startValueOfThisThread(), kStart);

  // A long-lived thread converting with many short-lived objects: each new object starts afresh.
  std::thread([] {
    for (int i = 0; i < 200; ++i) {
      CalibrationTransformatorZELT2 const t = instrumentZelt2(false);
      ASSERT_EQ(t.startValueOfThisThread(), kStart) << i;
      t.RawToMass(30000.0 + i);
      ASSERT_NE(t.startValueOfThisThread(), kStart);
    }
  }).join();
}

TEST(Zelt2Model, CalibrationModeWarningsAndRefusals) {
  CalibrationTransformatorZELT2 t = instrumentZelt2(false);
  double const raw = t.MassToRaw(700.0);
  EXPECT_EQ(capturedLog([&] { t.SetCalibMode(0); }), "");
  std::string const log = capturedLog([&] { t.SetCalibMode(2); });
  EXPECT_NE(log.find("[WARN ] qarn.calibration_core.Zelt2Transformator: Zelt2 CalibMode != 0 encountered. Entering possibly "
                     "inconsistent and untested code paths."),
            std::string::npos)
      << log;
  EXPECT_EQ(t.GetCalibMode(), 2);
  EXPECT_EQ(t.MassToRaw(700.0), raw);
  EXPECT_TRUE(t.Equals(instrumentZelt2(false))) << "the calibration mode takes no part";
  EXPECT_FALSE(t.Equals(instrumentZelt2(true)));

  std::string functionalLog;
  ICalibrationConstantsFunctionalPtr functional;
  functionalLog = capturedLog([&] { functional = t.GetFunctionalConstants(); });
  EXPECT_NE(functionalLog.find("GetFunctionalConstants(): the Zelt2 transformator has no dedicated functional-constants object."),
            std::string::npos);
  EXPECT_EQ(functional->GetStrategyID(), 1);
  EXPECT_EQ(t.GetStrategyID(), 10);
  EXPECT_EQ(t.GetTransformatorSerializeType(), 8);
  EXPECT_EQ(t.ToString().rfind("CalibrationTransformatorZELT2[ V1.0CZelt2CalibrationConstants\n\t", 0), 0u);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.SetMeasurementModeInfo(nullptr); }),
            "Zelt2 transformator does not have measurement modes.");

  // Suspicious polynomials are used after a warning.
  ICalibrationPolynomialZELT2Ptr const unbounded = instrumentZelt2Polynomial(false);
  unbounded->SetIgnoreIndexBounds(false);
  EXPECT_NE(capturedLog([&] { CalibrationTransformatorZELT2(unbounded, unitGridBase()); })
                .find("InitData(): case 'IgnoreIndexBounds == false'. Should not occur in actual data. This case was never handled well."),
            std::string::npos);
  ICalibrationPolynomialZELT2Ptr const extrema = instrumentZelt2Polynomial(false);
  extrema->SetParentPolynomials({createCalibrationPolynomialSimple({150.0, 900.0, -10.0}, 1000.0, 1.0, 60.0)});
  EXPECT_NE(capturedLog([&] { CalibrationTransformatorZELT2(extrema, unitGridBase()); }).find("Polynomial has local extrema inside boundaries."),
            std::string::npos);

  // A polynomial of another kind, or none, is refused and nothing changes.
  EXPECT_THROW(t.SetZELTPolynomial(instrumentZelt1Polynomial(true)), std::invalid_argument);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { t.SetZELTPolynomial(nullptr); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");
  EXPECT_EQ(t.MassToRaw(700.0), raw);
}
