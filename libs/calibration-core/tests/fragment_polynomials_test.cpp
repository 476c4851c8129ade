// The polynomials of the fragment-spectrum models: the simple polynomial, the ZELT1 polynomial and
// its scaling to the parent mass, the ZELT2 polynomial with its nearest-parent scaling, global
// scaling, VC0 term and interpolation modes 0, 3 and 10, and the fast PSD polynomial; equality
// rules, copies and texts.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/psd/calibration_polynomial_psdfast.hpp>
#include <calibration-core/transformation/zelt/calibration_polynomial_simple.hpp>
#include <calibration-core/transformation/zelt/calibration_polynomial_zelt1.hpp>
#include <calibration-core/transformation/zelt/calibration_polynomial_zelt2.hpp>
#include <calibration-core/utilities/serialize_vector.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;
using V = std::vector<double>;

namespace {

// NaN compares unequal to itself and fails every ordered comparison, so it probes both the
// equality rules and the mass guards.
double const kNaN = std::numeric_limits<double>::quiet_NaN();

ICalibrationPolynomialSimplePtr simple(V coefficients, double parentMass, double minArg = 0.0, double maxArg = 0.0) {
  return createCalibrationPolynomialSimple(coefficients, parentMass, minArg, maxArg);
}

// The tolerance is absolute, not relative. A failed ASSERT_EQ leaves just this helper, which keeps
// the loop from indexing past a shorter list, but the calling test goes on.
void expectCoefficients(V const& actual, V const& expected, double tolerance = 1e-12) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

/// A ZELT2 polynomial with the given parents, measured parent mass and mode, an identity global
/// polynomial at parent mass 1 and no VC0 coefficients.
ICalibrationPolynomialZELT2Ptr zelt2(std::vector<ICalibrationPolynomialSimplePtr> parents, double pm, int mode) {
  // Only inputs are set here; the tests must call InitInternalData before they read the ZELT2 or
  // measured global polynomial. The parents are handed over in the given order, which matters for
  // ties and for mode 10.
  ICalibrationPolynomialZELT2Ptr p = createCalibrationPolynomialZELT2();
  p->SetParentPolynomials(parents);
  p->SetGlobalPolynomial(simple({0.0, 1.0}, 1.0));
  p->SetParentMassMeas(pm);
  p->SetInterpolationMode(mode);
  return p;
}

}  // namespace

TEST(SimplePolynomial, EqualityAndTexts) {
  auto const a = simple({1, 2}, 100.0, 3.0, 9.0);
  // The factor 1 + 2^-52 moves 100 by two representable steps, about 2.8e-14, so the two masses
  // really differ and equality rests on the tolerance.
  EXPECT_TRUE(a->Equals(simple({1, 2}, 100.0 * (1 + std::ldexp(1.0, -52)), 3.0, 9.0))) << "parent mass within 3 eps";
  EXPECT_FALSE(a->Equals(simple({1, 2, 3}, 100.0, 3.0, 9.0)));
  // The longer list is compared from both sides, so a comparison that stops at the end of its own
  // list would be caught.
  EXPECT_FALSE(simple({1, 2, 3}, 100.0, 3.0, 9.0)->Equals(a));
  // Near 2 the doubles are about 4.4e-16 apart, so 2 + 1e-15 is a different value and must break
  // equality.
  EXPECT_FALSE(a->Equals(simple({1, 2 + 1e-15}, 100.0, 3.0, 9.0))) << "coefficients compare exactly";
  EXPECT_FALSE(simple({kNaN}, 1.0)->Equals(simple({kNaN}, 1.0)));
  EXPECT_FALSE(a->Equals(nullptr));
  EXPECT_FALSE(a->Equals(createCalibrationPolynomialHPC({1, 2}, 0, 0, 0, 0)));
  // A ZELT polynomial is a simple polynomial and compares by the simple fields.
  ICalibrationPolynomialZELT2Ptr const z = createCalibrationPolynomialZELT2();
  // Filling the four simple fields is enough for equality from the simple side; whatever else the
  // ZELT2 polynomial holds is not looked at.
  z->SetPolynomialCoefficients({1, 2});
  z->SetParentMass(100.0);
  z->SetMinArg(3.0);
  z->SetMaxArg(9.0);
  EXPECT_TRUE(a->Equals(z));
  EXPECT_EQ(a->GetOrder(), 1);

  EXPECT_EQ(simple({1.5, -2}, 250.0, 0.5, 12.0)->ToString(),
            "\t\t\tCalibrationPolynomialSimple[ \n"
            "\t\t\t\tcoefficients = (1.5,-2,) \n"
            "\t\t\t\tparent mass = 250\n"
            "\t\t\t\tArg range = [0.5,12]\n"
            "\t\t\t]\n");
  std::string text = "x ";
  // Serialization lives in a separate interface, hence the cast. The text is appended, so the
  // leading "x " survives, and the list is written as a tag, its count and its values before the
  // parent mass and the range.
  dynamic_cast<ICalibrationSerializationConstants const&>(*simple({0.1, 2}, 250.0, 0.5, 12.0)).SerializeToString(text);
  EXPECT_EQ(text, "x V1.0CCalibPolynomial V1.0VectorDouble 2 0.100000000000000006 2 250 0.5 12 ");
}

// InitInternalData derives the polynomial coefficients from the ZELT coefficients and the ratio r
// of parent mass to calibration parent mass; the test calls it again after each change of a mass.
TEST(Zelt1Polynomial, DefaultsAndScalingToTheParentMass) {
  ICalibrationPolynomialZELT1Ptr const p = createCalibrationPolynomialZELT1();
  EXPECT_EQ(p->GetOrder(), 0);
  EXPECT_TRUE(p->GetPolynomialCoefficients().empty());
  EXPECT_TRUE(p->GetZELTCoefficients().empty());
  EXPECT_EQ(p->GetParentMassCalib(), 0.0);
  EXPECT_EQ(p->GetMinIndex(), 0);
  EXPECT_FALSE(p->GetIgnoreIndexBounds());
  // With both masses 0 and no ZELT coefficients the call must be harmless and leave the list
  // empty.
  p->InitInternalData();
  EXPECT_TRUE(p->GetPolynomialCoefficients().empty());

  p->SetZELTCoefficients({1, 2, 3});
  p->SetParentMassCalib(1000.0);
  p->SetParentMass(250.0);
  p->InitInternalData();
  // Coefficient j is multiplied by r^(1 - j/4). With r = 250 / 1000 = 0.25 the factors are 0.25,
  // about 0.3536 and 0.5, so {1, 2, 3} becomes about {0.25, 0.707, 1.5}.
  expectCoefficients(p->GetPolynomialCoefficients(), {0.25, 2 * 0.25 * std::sqrt(2.0), 1.5});
  EXPECT_EQ(p->GetOrder(), 3) << "the ZELT1 order is the count";
  EXPECT_EQ(createCalibrationPolynomialHPC({1, 2, 3}, 0, 0, 0, 0)->GetOrder(), 2) << "the other polynomials' order is count - 1";
  p->SetParentMass(1000.0);
  p->InitInternalData();
  // At r = 1 every factor is exactly 1, so the lists can be compared without a tolerance.
  EXPECT_EQ(p->GetPolynomialCoefficients(), (V{1, 2, 3}));

  // A parent mass not above 1e-12 keeps what was there.
  p->SetPolynomialCoefficients({7, 8});
  // The marker {7, 8} has two entries where a recomputation would give three, so any write shows.
  // The value 1e-12 itself is refused too: the limit is exclusive.
  for (double bad : {0.0, -5.0, kNaN, 1e-12}) {
    p->SetParentMass(bad);
    p->InitInternalData();
    EXPECT_EQ(p->GetPolynomialCoefficients(), (V{7, 8})) << bad;
    // A good parent mass is restored first, so that the second half of the round tests the
    // calibration mass alone; the last line of the loop repairs that one for the next round.
    p->SetParentMass(500.0);
    p->SetParentMassCalib(bad);
    p->InitInternalData();
    EXPECT_EQ(p->GetPolynomialCoefficients(), (V{7, 8})) << bad;
    p->SetParentMassCalib(1000.0);
  }

  // The argument range is the calibration time range.
  p->SetMinArg(5.0);
  // Both pairs of names reach the same stored values, so setting one changes the other.
  EXPECT_EQ(p->GetMinCalibTime(), 5.0);
  p->SetMaxCalibTime(9.0);
  EXPECT_EQ(p->GetMaxArg(), 9.0);
}

TEST(Zelt1Polynomial, CopiesEqualityAndTexts) {
  ICalibrationPolynomialZELT1Ptr const p = instrumentZelt1Polynomial(true);
  p->InitInternalData();
  // clone returns a unique_ptr; release hands the raw pointer to the shared pointer, which becomes
  // the sole owner.
  ICalibrationPolynomialZELT1Ptr const copy(clone(p).release());
  EXPECT_TRUE(copy->Equals(p));
  EXPECT_TRUE(p->Equals(copy)) << "polynomial coefficients take no part";
  EXPECT_TRUE(copy->GetPolynomialCoefficients().empty()) << "a copy starts without polynomial coefficients";
  // The copy has the ZELT coefficients and masses but not the derived list, so it needs its own
  // InitInternalData before use.
  copy->InitInternalData();
  EXPECT_EQ(copy->GetPolynomialCoefficients(), p->GetPolynomialCoefficients());

  // Captureless lambdas convert to plain function pointers, which keeps the table simple. A time
  // changed by a relative 1e-15 and a coefficient moved to the next double must already break
  // equality, so neither field has a tolerance.
  struct Change {
    char const* what;
    void (*apply)(ICalibrationPolynomialZELT1&);
  } const changes[] = {
      {"ZELT time by 1e-15", [](ICalibrationPolynomialZELT1& q) { q.SetTimeZELT(q.GetTimeZELT() * (1 + 1e-15)); }},
      {"ZELT coefficient", [](ICalibrationPolynomialZELT1& q) { q.SetZELTCoefficients({0, 0, 0, 1e-5, std::nextafter(1.2e-6, 1.0)}); }},
      {"calibration parent mass", [](ICalibrationPolynomialZELT1& q) { q.SetParentMassCalib(801.0); }},
      {"time correction", [](ICalibrationPolynomialZELT1& q) { q.SetTimeCorr(11.0); }},
      {"index range", [](ICalibrationPolynomialZELT1& q) { q.SetMaxIndex(q.GetMaxIndex() + 1); }},
      {"calibration time", [](ICalibrationPolynomialZELT1& q) { q.SetMinCalibTime(5001.0); }},
      {"ignore flag", [](ICalibrationPolynomialZELT1& q) { q.SetIgnoreIndexBounds(false); }},
      {"parent mass", [](ICalibrationPolynomialZELT1& q) { q.SetParentMass(601.0); }},
  };
  for (Change const& c : changes) {
    // A fresh copy for each row means that one field alone is responsible for the inequality.
    ICalibrationPolynomialZELT1Ptr const other(clone(p).release());
    c.apply(*other);
    EXPECT_FALSE(p->Equals(other)) << c.what;
  }
  ICalibrationPolynomialZELT1Ptr const recomputed(clone(p).release());
  recomputed->SetPolynomialCoefficients({1, 2, 3});
  EXPECT_TRUE(p->Equals(recomputed));
  // Equality is not symmetric across the classes: a simple polynomial accepts a ZELT2 one with the
  // same simple fields, but a ZELT1 polynomial refuses a simple one.
  EXPECT_FALSE(p->Equals(simple({}, 600.0, 5000.0, 50000.0))) << "a simple polynomial is no ZELT1 polynomial";
  EXPECT_FALSE(p->Equals(nullptr));

  // InitInternalData is not called on this object, which is why the expected text shows empty
  // polynomial coefficients beside two ZELT coefficients.
  ICalibrationPolynomialZELT1Ptr const shown = createCalibrationPolynomialZELT1();
  shown->SetZELTCoefficients({1, 0.5});
  shown->SetParentMassCalib(800);
  shown->SetMinCalibTime(10);
  shown->SetMaxCalibTime(20);
  shown->SetMinIndex(3);
  shown->SetMaxIndex(40);
  shown->SetIgnoreIndexBounds(true);
  shown->SetParentMass(600);
  shown->SetTimeCorr(2.5);
  shown->SetTimeZELT(1e-7);
  EXPECT_EQ(shown->ToString(),
            "CalibrationPolynomialZELT1[ \n"
            "\t\tPolynomial coefficients[]\n"
            "\t\tZELT coefficients[1,0.5,] \n"
            "\t\tCalibration parent mass = 800, calib time range = [10,20]\n"
            "\t\tidx range = [3,40] ignore? yes\n"
            "\t\tparent mass = 600, correction time  = 2.5, zelt time = 1e-07\n"
            "\t]\n");

  // No text of its own: nothing written, nothing read.
  std::string text = "kept ";
  dynamic_cast<ICalibrationSerializationConstants const&>(*p).SerializeToString(text);
  EXPECT_EQ(text, "kept ");
  // The return value is the text that was not consumed, so getting the whole input back means that
  // nothing was read.
  EXPECT_EQ(dynamic_cast<ICalibrationDeserializationConstants&>(*p).DeserializeFromString("1 2 3 rest"), "1 2 3 rest");
}

TEST(Zelt2Polynomial, ScalingOfTheNearestParentAndTheGlobalPolynomial) {
  // No parent: only the first log line, nothing derived.
  ICalibrationPolynomialZELT2Ptr const none = zelt2({}, 1000.0, 0);
  // The first line is logged before it matters whether there are parents, so the missing second
  // line is what shows the early end.
  std::string const log = capturedLog([&] { none->InitInternalData(); });
  EXPECT_NE(log.find("Preparing for parent mass = 1000"), std::string::npos);
  EXPECT_EQ(log.find("Polynomial after interpolation"), std::string::npos);
  EXPECT_TRUE(none->GetZelt2Polynomial()->GetPolynomialCoefficients().empty());

  // With one parent there is nothing to interpolate and the modes must agree, 7 included. The
  // scale is s = sqrt(1600 / 400) = 2 and coefficient j is multiplied by s^(1 - j): 10 becomes 20
  // and 2 stays 2. The argument range grows by s as well, from 1..5 to 2..10.
  for (int mode : {0, 3, 10, 7}) {
    ICalibrationPolynomialZELT2Ptr const p = zelt2({simple({10, 2}, 400.0, 1.0, 5.0)}, 1600.0, mode);
    p->SetGlobalPolynomial(simple({1, 1}, 500.0, 100.0, 3000.0));
    p->SetParentMassMeas(1000.0 * 1.6);
    p->InitInternalData();
    ICalibrationPolynomialSimplePtr const z = p->GetZelt2Polynomial();
    EXPECT_EQ(z->GetPolynomialCoefficients(), (V{20, 2})) << mode;
    EXPECT_EQ(z->GetMinArg(), 2.0);
    EXPECT_EQ(z->GetMaxArg(), 10.0);
    EXPECT_EQ(z->GetParentMass(), 1600.0);
  }
  // The global polynomial at 500 scaled to 1000: q = 2.
  ICalibrationPolynomialZELT2Ptr const g = zelt2({simple({10, 2}, 400.0, 1.0, 5.0)}, 1000.0, 0);
  g->SetGlobalPolynomial(simple({1, 1}, 500.0, 100.0, 3000.0));
  g->InitInternalData();
  ICalibrationPolynomialSimplePtr const m = g->GetMeasGlobalPolynomial();
  // The global polynomial scales with the mass ratio itself and not its root: q = 1000 / 500 = 2
  // multiplies coefficient j by q^(1 - j) and the range by q, so {1, 1} becomes {2, 1} and
  // 100..3000 becomes 200..6000.
  EXPECT_EQ(m->GetPolynomialCoefficients(), (V{2, 1}));
  EXPECT_EQ(m->GetMinArg(), 200.0);
  EXPECT_EQ(m->GetMaxArg(), 6000.0);
  EXPECT_EQ(m->GetParentMass(), 1000.0);

  // Of two parents at the same distance the first is the nearest (mode 3: no interpolation).
  ICalibrationPolynomialZELT2Ptr const tie = zelt2({simple({1, 1}, 900.0), simple({5, 5}, 1100.0)}, 1000.0, 3);
  tie->InitInternalData();
  // The first parent gives 1 * sqrt(1000 / 900), about 1.054; the second would give about 4.77, so
  // the check tells clearly which one was taken.
  EXPECT_NEAR(tie->GetZelt2Polynomial()->GetPolynomialCoefficients()[0], std::sqrt(1000.0 / 900.0), 1e-15);

  // Non-positive masses keep the derived polynomials as they were.
  ICalibrationPolynomialZELT2Ptr const kept = zelt2({simple({10, 2}, 400.0)}, 1600.0, 0);
  kept->InitInternalData();
  // The first initialisation has produced {20, 2}. A mass of 0 makes the next one leave that
  // result standing instead of clearing it.
  kept->SetParentMassMeas(0.0);
  kept->InitInternalData();
  EXPECT_EQ(kept->GetZelt2Polynomial()->GetPolynomialCoefficients(), (V{20, 2}));
}

TEST(Zelt2Polynomial, InterpolationModes) {
  auto const p500 = simple({100, 10, 1}, 500.0, 1.0, 30.0);
  auto const p1500 = simple({300, 12, 2}, 1500.0, 2.0, 40.0);
  // Recomputes the scaling of one parent independently of the class: coefficient j times s^(1 - j)
  // with s = sqrt(pm / M). For the 500 parent at 1000, s is about 1.414 and {100, 10, 1} becomes
  // about {141.4, 10, 0.707}. The coefficients are copied, so the shared parent stays unchanged.
  auto scaled = [](ICalibrationPolynomialSimplePtr const& p, double pm) {
    double const s = std::sqrt(pm / p->GetParentMass());
    V c = p->GetPolynomialCoefficients();
    for (std::size_t j = 0; j < c.size(); ++j) c[j] *= std::pow(s, 1.0 - static_cast<double>(j));
    return c;
  };

  // Mode 0 halfway between neighbours of equal coefficient count: the mean of the scaled copies.
  ICalibrationPolynomialZELT2Ptr const mode0 = zelt2({p500, p1500}, 1000.0, 0);
  mode0->InitInternalData();
  V const a = scaled(p500, 1000.0);
  V const b = scaled(p1500, 1000.0);
  // Mode 0 weights by mass, not by its root: 1000 lies midway between 500 and 1500, so both
  // weights are 0.5. The linear terms 10 and 12 do not change in scaling and give 11.
  expectCoefficients(mode0->GetZelt2Polynomial()->GetPolynomialCoefficients(),
                     {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
  // Both parents are 500 away, so the first counts as the nearest and its lower bound 1 is scaled
  // by sqrt(1000 / 500). The range is not blended as the coefficients are.
  EXPECT_NEAR(mode0->GetZelt2Polynomial()->GetMinArg(), std::sqrt(2.0), 1e-15) << "range of the nearest parent";

  // Below the lowest parent mode 0 only scales it; mode 10 extrapolates with the two lowest.
  ICalibrationPolynomialZELT2Ptr const below0 = zelt2({p500, p1500}, 250.0, 0);
  below0->InitInternalData();
  expectCoefficients(below0->GetZelt2Polynomial()->GetPolynomialCoefficients(), scaled(p500, 250.0));
  ICalibrationPolynomialZELT2Ptr const below10 = zelt2({p500, p1500}, 250.0, 10);
  below10->InitInternalData();
  // Mode 10 weights by the root of the mass. Here lambda is about (15.81 - 22.36) / (38.73 -
  // 22.36) = -0.40; being negative, it extrapolates, with weight 1.40 for the 500 parent and -0.40
  // for the 1500 one.
  double const lambda = (std::sqrt(250.0) - std::sqrt(500.0)) / (std::sqrt(1500.0) - std::sqrt(500.0));
  double const aa = std::sqrt(500.0 / 250.0);
  double const bb = std::sqrt(1500.0 / 250.0);
  V expected;
  for (std::size_t j = 0; j < 3; ++j) {
    double const lo = p500->GetPolynomialCoefficients()[j];
    double const hi = p1500->GetPolynomialCoefficients()[j];
    // The powers of aa and bb rescale the argument of each parent, so the constant term gets no
    // factor but its weight: about 1.40 * 100 - 0.40 * 300 = 20. This differs from mode 0, which
    // multiplies the constant term by s.
    expected.push_back(std::pow(aa, double(j)) * (1 - lambda) * lo + std::pow(bb, double(j)) * lambda * hi);
  }
  expectCoefficients(below10->GetZelt2Polynomial()->GetPolynomialCoefficients(), expected);
  // The common argument range: [max(1 sqrt(1/2), 2 sqrt(1/6)), min(30 sqrt(1/2), 40 sqrt(1/6))].
  EXPECT_NEAR(below10->GetZelt2Polynomial()->GetMinArg(), 2 * std::sqrt(250.0 / 1500.0), 1e-12);
  EXPECT_NEAR(below10->GetZelt2Polynomial()->GetMaxArg(), 40 * std::sqrt(250.0 / 1500.0), 1e-12);

  // Mode 10 at the nearest parent's own mass: that parent (s = 1), no interpolation.
  ICalibrationPolynomialZELT2Ptr const at = zelt2({p500, p1500}, 1500.0, 10);
  at->InitInternalData();
  // With s = 1 and no blending the coefficients pass through unchanged, hence the exact
  // comparison.
  EXPECT_EQ(at->GetZelt2Polynomial()->GetPolynomialCoefficients(), p1500->GetPolynomialCoefficients());

  // Mode 10 with the parents out of mass order.
  ICalibrationPolynomialZELT2Ptr const unordered = zelt2({p1500, p500}, 1000.0, 10);
  // Mode 10 takes the list order as the mass order and does not sort. Callers must pass the
  // parents by ascending mass, or initialisation throws.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { unordered->InitInternalData(); }), "Parent mass M2 must be greater than M1.");

  // Mode 10 with scaled ranges that do not overlap: a warning and the lower parent's range.
  ICalibrationPolynomialZELT2Ptr const apart =
      zelt2({simple({1, 1}, 500.0, 1.0, 2.0), simple({1, 1}, 1500.0, 50.0, 60.0)}, 1000.0, 10);
  // Scaled to 1000 the ranges are about 1.41..2.83 and 40.8..49.0, so they have no common part.
  // Initialisation still completes, and the log names the mass of the parent whose range is used.
  std::string const log = capturedLog([&] { apart->InitInternalData(); });
  EXPECT_NE(log.find("[WARN ] qarn.calibration_core.Zelt2Transformator: Strange calibration. Can't determine a common w range "
                     "during interpolation. Using that of the first polynomial at M=5.000000e+02"),
            std::string::npos)
      << log;
  EXPECT_NEAR(apart->GetZelt2Polynomial()->GetMinArg(), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(apart->GetZelt2Polynomial()->GetMaxArg(), 2 * std::sqrt(2.0), 1e-12);
}

TEST(Zelt2Polynomial, VC0Term) {
  V const vc0{5, 0.5};  // v = 5 + 0.5 sqrt(pm)
  // Modes 0 and 10 (at a parent's mass) set the constant term, mode 3 leaves it as scaled.
  for (int mode : {0, 3, 10}) {
    ICalibrationPolynomialZELT2Ptr const p = zelt2({simple({10, 2}, 400.0)}, 1600.0, mode);
    p->SetVC0Coeffs(vc0);
    p->InitInternalData();
    double const c0 = p->GetZelt2Polynomial()->GetPolynomialCoefficients()[0];
    // At 1600 the root is 40 and v = 5 + 0.5 * 40 = 25, while plain scaling gives 10 * 2 = 20, so
    // the two outcomes cannot be confused.
    EXPECT_EQ(c0, mode == 3 ? 20.0 : 5 + 0.5 * 40) << mode;
  }
  // Mode 0 between two parents sets it again after the blend.
  ICalibrationPolynomialZELT2Ptr const blended = zelt2({simple({10, 2}, 400.0), simple({30, 3}, 900.0)}, 625.0, 0);
  blended->SetVC0Coeffs(vc0);
  blended->InitInternalData();
  // At 625 v is 17.5. The scaled constant terms are 12.5 and 25, and blending them with weight
  // (625 - 400) / 500 = 0.45 would give 18.125, so this value shows that v replaced the blend.
  EXPECT_EQ(blended->GetZelt2Polynomial()->GetPolynomialCoefficients()[0], 5 + 0.5 * 25);
  // An empty ZELT2 list becomes the single value v.
  ICalibrationPolynomialZELT2Ptr const empty = zelt2({simple({}, 400.0)}, 1600.0, 0);
  empty->SetVC0Coeffs(vc0);
  empty->InitInternalData();
  // There is no constant term to overwrite, so the list grows to one entry, again v = 25.
  EXPECT_EQ(empty->GetZelt2Polynomial()->GetPolynomialCoefficients(), (V{25}));
}

TEST(Zelt2Polynomial, EqualityCopiesAndRefusedPointers) {
  ICalibrationPolynomialZELT2Ptr const p = instrumentZelt2Polynomial(true);
  p->SetVC0Coeffs({1, 2});
  // Initialising before the copy matters: the derived polynomials take part in equality, so the
  // copy has to carry them over.
  p->InitInternalData();
  ICalibrationPolynomialZELT2Ptr const copy(clone(p).release());
  EXPECT_TRUE(p->Equals(copy));
  copy->SetPolynomialCoefficients({4, 5, 6});
  EXPECT_TRUE(p->Equals(copy)) << "the own coefficient list takes no part";
  // Copies are deep. The rows below change parents and the global polynomial through the copy's
  // getters, which would alter p too if the pointers were shared.
  EXPECT_NE(copy->GetZelt2Polynomial(), p->GetZelt2Polynomial()) << "a copy owns its derived polynomials";
  EXPECT_NE(copy->GetParentPolynomials()[0], p->GetParentPolynomials()[0]);

  // The getters return the polynomials held inside, so a row can change one in place.
  // InitInternalData is not run after a change; the comparison has to notice the altered field
  // itself.
  struct Change {
    char const* what;
    void (*apply)(ICalibrationPolynomialZELT2&);
  } const changes[] = {
      {"interpolation mode", [](ICalibrationPolynomialZELT2& q) { q.SetInterpolationMode(10); }},
      {"measured parent mass", [](ICalibrationPolynomialZELT2& q) { q.SetParentMassMeas(1000.001); }},
      {"VC0", [](ICalibrationPolynomialZELT2& q) { q.SetVC0Coeffs({1, kNaN}); }},
      {"parent", [](ICalibrationPolynomialZELT2& q) { q.GetParentPolynomials()[1]->SetMaxArg(61.0); }},
      {"parents", [](ICalibrationPolynomialZELT2& q) { q.SetParentPolynomials({q.GetParentPolynomials()[0]}); }},
      {"global", [](ICalibrationPolynomialZELT2& q) { q.GetGlobalPolynomial()->SetParentMass(999.0); }},
      {"ZELT2 polynomial", [](ICalibrationPolynomialZELT2& q) { q.GetZelt2Polynomial()->SetMinArg(0.0); }},
      {"ignore flag", [](ICalibrationPolynomialZELT2& q) { q.SetIgnoreIndexBounds(false); }},
  };
  for (Change const& c : changes) {
    ICalibrationPolynomialZELT2Ptr const other(clone(p).release());
    c.apply(*other);
    EXPECT_FALSE(p->Equals(other)) << c.what;
  }
  EXPECT_FALSE(p->Equals(instrumentZelt1Polynomial(true)));
  EXPECT_FALSE(p->Equals(nullptr));

  std::string const text = copy->ToString();
  // rfind with position 0 can match only at the very start, so this tests how the text begins
  // without fixing the rest of it.
  EXPECT_EQ(text.rfind("\tCalibrationPolynomialZELT2[ \n\t\tPolynomial coefficients[4,5,6,] \n\t\tVC0 coefficients[1,2,]\n"
                       "\t\tInterpolation mode = 0\n\t\tGlobal polynomial[ \n\t\t\tCalibrationPolynomialSimple[ ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\t\tMeasured parent mass = 1000, Arg range = [0,0]\n\t\tidx range = [0,200000] ignore? yes\n"
                      "\t\tparent mass = 1000, correction time  = 5, zelt time = 5\n\t] \n"),
            std::string::npos)
      << text;
  // The clone is a temporary that lives until the end of the full expression, long enough for
  // ToString and find, but a reference to it must not be kept.
  EXPECT_NE(dynamic_cast<CalibrationPolynomialZELT2 const&>(*clone(p)).ToString().find("Polynomial coefficients[] "),
            std::string::npos)
      << "a copy starts without own coefficients";

  EXPECT_THROW(p->SetGlobalPolynomial(nullptr), std::invalid_argument);
  // The null entry stands second, so a check of just the first entry would let it through.
  EXPECT_THROW(p->SetParentPolynomials({simple({1}, 1.0), nullptr}), std::invalid_argument);
  EXPECT_EQ(p->GetParentPolynomials().size(), 2u) << "a refused list changes nothing";
}

TEST(PsdFastPolynomial, CoefficientsAndErrors) {
  // Two empty lists have equal lengths and are valid; they give no coefficients and no error.
  EXPECT_TRUE(createCalibrationPolynomialPSDFAST({}, {}, 1, 2, 3, 4)->GetPolynomialCoefficients().empty());
  std::string const mismatch =
      "CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients: Number of SPC and OCP coefficients differ";
  EXPECT_EQ(messageOf<std::invalid_argument>([] { createCalibrationPolynomialPSDFAST({1, 2, 3}, {1, 2}, 1, 2, 3, 4, 5, 6); }),
            mismatch);
  // One coefficient: b (0.001 a + u) (PM / CM).
  auto const one = createCalibrationPolynomialPSDFAST({3.0}, {7.0}, 0, 2.0, 500.0, 1000.0);
  // In numbers: 3 * (0.007 + 2) * 0.5 = 3.0105. URefFull is 0 here and has no part in the result.
  EXPECT_DOUBLE_EQ(one->GetPolynomialCoefficients()[0], 3.0 * (0.001 * 7.0 + 2.0) * 0.5);
  // Coefficient i: X SPC[i] (PM/CM)^(1 - i/2), X = 0.001 sum OCP[i] (1000 u)^(i/2) + u.
  auto const three = instrumentPsdPolynomial();
  // With u = 1 and OCP {1, 0, 0}, X is 0.001 * 1 + 1 = 1.001. The mass ratio 0.9 enters with the
  // exponents 1, 1/2 and 0, so the last coefficient is not scaled by mass at all.
  expectCoefficients(three->GetPolynomialCoefficients(), {1.001 * 0.5 * 0.9, 1.001 * 0.02 * std::sqrt(0.9), 1.001 * 0.98});
  EXPECT_EQ(three->GetPSDMode(), 2);
  EXPECT_EQ(createCalibrationPolynomialPSDFAST()->GetPSDMode(), 2);
  EXPECT_EQ(three->GetOrder(), 2);

  // A setter that leaves the lists of different lengths is accepted; the next computation refuses.
  three->SetSPCCoefficients({1, 2});
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { three->GetPolynomialCoefficients(); }), mismatch);
  // Calling again shows that the refusal repeats while the lists still differ in length; this time
  // the exception itself is needed, to look for the attached stack trace.
  try {
    three->GetPolynomialCoefficients();
  } catch (std::invalid_argument const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
  EXPECT_EQ(dynamic_cast<ICalibrationDeserializationConstants&>(*three).DeserializeFromString("abc"), "abc");
}

// Comparing or reading a polynomial never changes it: the coefficients are brought up to date by
// the setters, so both directions of a comparison agree and no const call writes.
TEST(PsdFastPolynomial, EqualityReadsWithoutWriting) {
  auto const a = instrumentPsdPolynomial();
  ICalibrationPolynomialPSDFASTPtr const b(clone(a).release());
  EXPECT_TRUE(a->Equals(b));
  EXPECT_TRUE(b->Equals(a));
  // The setter recomputes the coefficients at once, so no separate initialisation step is needed,
  // unlike with the ZELT polynomials.
  b->SetCalibMass(1001.0);
  // Both texts are taken before the comparisons so that any write made by Equals would show up
  // afterwards.
  std::string const aText = a->ToString();
  std::string const bText = b->ToString();
  EXPECT_FALSE(a->Equals(b));
  EXPECT_FALSE(b->Equals(a));
  EXPECT_EQ(a->ToString(), aText);
  EXPECT_EQ(b->ToString(), bText) << "the comparison did not change the other polynomial";
  EXPECT_NE(aText, bText) << "the setter brought the coefficients up to date";
  // Changing one field through its setter must give exactly the coefficients of a polynomial
  // constructed with that value from the start.
  EXPECT_EQ(b->GetPolynomialCoefficients(), createCalibrationPolynomialPSDFAST({0.5, 0.02, 0.98}, {1.0, 0.0, 0.0}, 2000.0, 1.0,
                                                                               900.0, 1001.0, 0.0, 200000.0)
                                                ->GetPolynomialCoefficients());

  // URefFull counts for equality although it does not enter the coefficient formula. The OCP row
  // shifts X by 0.001 * 1e-9 * 1000 = 1e-9, too little for the six digits of ToString but enough
  // for Equals.
  struct Change {
    char const* what;
    void (*apply)(ICalibrationPolynomialPSDFAST&);
  } const changes[] = {
      {"parent mass", [](ICalibrationPolynomialPSDFAST& q) { q.SetParentMass(900.0000000001); }},
      {"argument range", [](ICalibrationPolynomialPSDFAST& q) { q.SetMaxArg(1.0); }},
      {"URefFull", [](ICalibrationPolynomialPSDFAST& q) { q.SetURefFull(1.0); }},
      {"USegment", [](ICalibrationPolynomialPSDFAST& q) { q.SetUSegment(1.5); }},
      {"SPC", [](ICalibrationPolynomialPSDFAST& q) { q.SetSPCCoefficients({0.5, 0.02, 0.97}); }},
      {"OCP", [](ICalibrationPolynomialPSDFAST& q) { q.SetOCPCoefficients({1.0, 0.0, 1e-9}); }},
  };
  for (Change const& c : changes) {
    ICalibrationPolynomialPSDFASTPtr const other(clone(a).release());
    c.apply(*other);
    EXPECT_FALSE(a->Equals(other)) << c.what;
    EXPECT_FALSE(other->Equals(a)) << c.what;
  }
  auto const nanMass = createCalibrationPolynomialPSDFAST({1}, {1}, 0, 1, kNaN, 1);
  // Comparing an object with itself still compares the fields, so a NaN mass makes it unequal;
  // there is no shortcut for identical pointers.
  EXPECT_FALSE(nanMass->Equals(nanMass));
  EXPECT_FALSE(a->Equals(nullptr));
  EXPECT_FALSE(a->Equals(simple({1}, 900.0)));
}

TEST(PsdFastPolynomial, Texts) {
  auto const p = createCalibrationPolynomialPSDFAST({0.5, 0.25}, {1.0, 0.0}, 2000.0, 1.0, 900.0, 1000.0, 12.5, 3000.0);
  // The coefficients shown are 1.001 * 0.5 * 0.9 = 0.45045 and 1.001 * 0.25 * sqrt(0.9), about
  // 0.237408.
  EXPECT_EQ(p->ToString(),
            "CalibrationPolynomialPSDFAST[ \n"
            "\t\tPolynomial coefficients[0.45045,0.237408,]\n"
            "\t\tSPC coefficients[0.5,0.25,] \n"
            "\t\tOCP coefficients[1,0,] \n"
            "\t\tCalibration mass = 1000, parent mass = 900\n"
            "\t\tURefFull = 2000, USegment = 1\n"
            "\t\tminArg = 12.5, maxArg = 3000\n"
            "\t]\n");
  // After a setter the texts show the new coefficients.
  p->SetUSegment(2.0);
  // USegment 2 gives X = 0.001 + 2 = 2.001 and so 2.001 * 0.5 * 0.9 = 0.90045, without any call
  // between the setter and the text.
  EXPECT_NE(p->ToString().find("Polynomial coefficients[0.90045,"), std::string::npos) << p->ToString();

  std::string text = "> ";
  // Equal masses, a zero OCP coefficient and USegment 1 make both X and the mass factor 1, so the
  // computed coefficient equals the SPC value and 1/3 appears twice in the text.
  auto const q = createCalibrationPolynomialPSDFAST({1.0 / 3}, {0.0}, 0.1, 1.0, 1000.0, 1000.0, 1.0, 2.0);
  dynamic_cast<ICalibrationSerializationConstants const&>(*q).SerializeToString(text);
  // Every number with 18 significant digits, the lists too, so every double reads back.
  EXPECT_EQ(text, "> 0.100000000000000006 1 1000 1000 1 2 V1.0VectorDouble 1 0.333333333333333315 V1.0VectorDouble 0 "
                  "V1.0VectorDouble 1 0.333333333333333315 V1.0VectorDouble 1 0 ");
  // The offset 19 is the length of "V1.0VectorDouble 0 ", so the stream starts behind the empty
  // list, at the tag of the SPC list. A change of the tag or of the order of the lists must be
  // followed here.
  std::istringstream back(text.substr(text.find("V1.0VectorDouble 0 V1.0VectorDouble") + 19));
  std::vector<double> spc;
  ASSERT_TRUE(DeserializeVector(spc, back));
  EXPECT_EQ(spc, std::vector<double>{1.0 / 3}) << "the written SPC list reads back exactly";
}
