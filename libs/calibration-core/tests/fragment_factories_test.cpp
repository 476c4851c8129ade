// The factories of the fragment-spectrum models: createTransformator with a polynomial (HPC or PSD
// decoration), createTransformatorZelt, the single-class factories of the three transformations
// and four polynomials, their errors, and createTransformatorLike refusing the fragment models.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/psd/calibration_transformator_psd.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt1.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt2.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using namespace qarn::calibration::Transformation;
using V = std::vector<double>;

namespace {

/// The dynamic class of a transformation.
std::type_index kindOf(ICalibrationTransformator const& t) { return typeid(t); }

// Each call builds a new linear base from 150.0, 4e5 and 0.0, the values that the other tests pass
// as functional constants, so a transformation made here can be compared by Equals with one made
// by a factory from plain numbers.
ICalibrationTransformatorPtr instrumentBase() {
  return boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, instrumentGrid()));
}

}  // namespace

// Table-driven: a row with an empty error text must yield a decorator, a row with a text must
// throw exactly that message. The prefix of the message tells which stage refused,
// createTransformator for the constants or createDecoratedTransformator for the polynomial.
TEST(FragmentFactories, CreateTransformatorDecoratesByThePolynomialsKind) {
  auto const functional = createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0);
  auto const physical = createCalibrationConstantsPhysicalTOF(2000.0, 0.25);
  std::string const unknown = "createDecoratedTransformator: invalid transformator: type unknown";
  struct Case {
    char const* name;
    ICalibrationConstantsFunctionalPtr functional;
    ICalibrationConstantsPhysicalPtr physical;
    ICalibrationPolynomialPtr polynomial;
    // std::type_index has no default constructor, so the error rows must fill this field too; they
    // use typeid(void), which is not compared in their branch.
    std::type_index expected;
    std::string error;
  };
  // The last row also passes a null polynomial, which with good constants gives the "type unknown"
  // message of the "none" row. That it reports differing types instead shows that the constants
  // are checked before the polynomial.
  Case const cases[] = {
      {"HPC", functional, physical, createCalibrationPolynomialHPC({1e-6}, 0, 0, 100, 2000), typeid(CalibrationTransformatorHPC), ""},
      {"PSD", functional, physical, instrumentPsdPolynomial(), typeid(CalibrationTransformatorPSD), ""},
      {"none", functional, physical, nullptr, typeid(void), unknown},
      {"simple", functional, physical, createCalibrationPolynomialSimple({1}, 1, 0, 1), typeid(void), unknown},
      {"ZELT1", functional, physical, instrumentZelt1Polynomial(true), typeid(void), unknown},
      {"no functional constants", nullptr, physical, instrumentPsdPolynomial(), typeid(void),
       "createTransformator: invalid transformator: type unknown"},
      {"constants of two kinds", functional, createCalibrationConstantsPhysicalFTMS(), nullptr, typeid(void),
       "createTransformator: invalid calibration constants: types differ"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error.empty()) {
      std::unique_ptr<ICalibrationTransformator> const t = createTransformator(c.functional, c.physical, c.polynomial);
      ASSERT_TRUE(t);
      // Compares the exact dynamic class, so a class derived from the expected one would fail
      // here.
      EXPECT_EQ(kindOf(*t), c.expected);
      auto const* decorator = dynamic_cast<ICalibrationTransformatorDecorator const*>(t.get());
      ASSERT_NE(decorator, nullptr);
      // The wrapped transformation must equal what the two-argument call builds from the same
      // constants: the polynomial adds a layer and leaves the base as it is.
      EXPECT_TRUE(decorator->GetInternalTransformator().Equals(*createTransformator(c.functional, c.physical)));
    } else {
      EXPECT_EQ(messageOf<std::invalid_argument>([&] { createTransformator(c.functional, c.physical, c.polynomial); }), c.error);
    }
  }
}

// The plain numbers are, in order: the two physical TOF constants, the three functional ones,
// parent mass 600, ZELT time 7.5, the ZELT coefficients, calibration parent mass 800, the time
// range 5000 to 50000 and the index range 12040 to 192040. Most neighbours are doubles that could
// be swapped without a compile error, which is why the getters are checked one by one.
TEST(FragmentFactories, ZeltFromPlainValues) {
  std::unique_ptr<ICalibrationTransformator> const t =
      createTransformatorZelt(2000.0, 0.25, 150.0, 4e5, 0.0, 600.0, 7.5, {0, 0, 0, 1e-5, 1.2e-6}, 800.0, 5000.0, 50000.0, 12040, 192040);
  ASSERT_EQ(kindOf(*t), std::type_index(typeid(CalibrationTransformatorZELT1)));
  // A cast to a reference throws std::bad_cast on a mismatch, while the pointer cast below gives
  // null and therefore needs its own ASSERT.
  auto const& zelt = dynamic_cast<ICalibrationTransformatorZELT const&>(*t);
  auto const p = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT1>(zelt.GetZELTPolynomial());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetZELTCoefficients(), (V{0, 0, 0, 1e-5, 1.2e-6}));
  EXPECT_EQ(p->GetParentMass(), 600.0);
  EXPECT_EQ(p->GetParentMassCalib(), 800.0);
  EXPECT_EQ(p->GetTimeZELT(), 7.5);
  EXPECT_EQ(p->GetTimeCorr(), 7.5) << "the ZELT time is the time correction too";
  EXPECT_EQ(p->GetMinCalibTime(), 5000.0);
  EXPECT_EQ(p->GetMaxArg(), 50000.0);
  EXPECT_EQ(p->GetMinIndex(), 12040);
  EXPECT_EQ(p->GetMaxIndex(), 192040);
  EXPECT_FALSE(p->GetIgnoreIndexBounds());
  // Unlike the HPC and PSD results of createTransformator, the ZELT transformation does not offer
  // the decorator interface.
  EXPECT_TRUE(dynamic_cast<ICalibrationTransformatorDecorator const*>(t.get()) == nullptr);
  EXPECT_TRUE(t->GetPhysicalConstants()->Equals(createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));

  // The argument false has to match the cleared ignore flag checked above; both times are then set
  // to 7.5, because the factory uses its one time value for the two fields.
  ICalibrationPolynomialZELT1Ptr const same = instrumentZelt1Polynomial(false);
  same->SetTimeCorr(7.5);
  same->SetTimeZELT(7.5);
  CalibrationTransformatorZELT1 const direct(same, instrumentBase());
  EXPECT_TRUE(t->Equals(direct));
  // Exact comparison of doubles is justified here, since equal constants and an equal polynomial
  // run through the same arithmetic.
  EXPECT_EQ(t->RawToMass(30000.0), direct.RawToMass(30000.0));
}

TEST(FragmentFactories, SingleClassesAndPolynomials) {
  ICalibrationTransformatorPtr const base = instrumentBase();
  std::string const refused = "clone(boost::shared_ptr<T>) expects a non-null pointer";
  struct Case {
    char const* name;
    // The factory call is stored and run inside the loop, so a failure in it is reported under the
    // SCOPED_TRACE of its row.
    std::function<ICalibrationTransformatorPtr()> make;
    std::type_index expected;
    // The number is checked twice, as the result of GetStrategyID and as part of the refusal text
    // of createTransformatorLike.
    int strategy;
  };
  Case const cases[] = {
      {"PSD", [&] { return createCalibrationTransformatorPSD(base, instrumentPsdPolynomial()); }, typeid(CalibrationTransformatorPSD), 6},
      {"PSD without polynomial", [&] { return createCalibrationTransformatorPSD(base, nullptr); }, typeid(CalibrationTransformatorPSD), 6},
      {"ZELT1", [&] { return createCalibrationTransformatorZELT1(instrumentZelt1Polynomial(true), base); },
       typeid(CalibrationTransformatorZELT1), 7},
      {"ZELT2", [&] { return createCalibrationTransformatorZELT2(instrumentZelt2Polynomial(false), base); },
       typeid(CalibrationTransformatorZELT2), 10},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ICalibrationTransformatorPtr const t = c.make();
    EXPECT_EQ(kindOf(*t), c.expected);
    EXPECT_EQ(t->GetStrategyID(), c.strategy);
    // Every fragment model stays out of createTransformatorLike, whose models are built from
    // constants alone.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { createTransformatorLike(*t, nullptr, nullptr); }),
              "createTransformatorLike: unsupported transformator strategy " + std::to_string(c.strategy) + ".");
  }
  // Without a polynomial the PSD transformation reports mode 3, while a fast PSD polynomial
  // reports 2.
  EXPECT_EQ(createCalibrationTransformatorPSD(base, nullptr)->GetPSDMode(), 3);
  // A null polynomial is accepted for PSD, as the second row shows, so this refusal concerns the
  // missing base. The ZELT factories below also insist on their polynomial.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { createCalibrationTransformatorPSD(nullptr, nullptr); }), refused);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createCalibrationTransformatorZELT1(nullptr, base); }), refused);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createCalibrationTransformatorZELT1(instrumentZelt1Polynomial(true), nullptr); }),
            refused);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { createCalibrationTransformatorZELT2(nullptr, base); }), refused);

  ICalibrationPolynomialSimplePtr const empty = createCalibrationPolynomialSimple();
  EXPECT_TRUE(empty->GetPolynomialCoefficients().empty());
  EXPECT_EQ(empty->GetParentMass(), 0.0);
  ICalibrationPolynomialSimplePtr const simple = createCalibrationPolynomialSimple({1, 2}, 300.0, 4.0, 5.0);
  EXPECT_EQ(simple->GetPolynomialCoefficients(), (V{1, 2}));
  EXPECT_EQ(simple->GetParentMass(), 300.0);
  EXPECT_EQ(simple->GetMinArg(), 4.0);
  EXPECT_EQ(simple->GetMaxArg(), 5.0);
  // For ZELT1 the order is the number of coefficients, so an empty polynomial has order 0 and not
  // -1.
  EXPECT_EQ(createCalibrationPolynomialZELT1()->GetOrder(), 0);
  ICalibrationPolynomialZELT2Ptr const zelt2 = createCalibrationPolynomialZELT2();
  EXPECT_TRUE(zelt2->GetParentPolynomials().empty());
  // A new ZELT2 polynomial already owns its global, ZELT2 and measured global polynomials, so
  // callers may go through these getters without a null check. ASSERT is needed because the next
  // line dereferences one of them.
  ASSERT_TRUE(zelt2->GetGlobalPolynomial() && zelt2->GetZelt2Polynomial() && zelt2->GetMeasGlobalPolynomial());
  EXPECT_TRUE(zelt2->GetGlobalPolynomial()->GetPolynomialCoefficients().empty());

  EXPECT_TRUE(createCalibrationPolynomialPSDFAST()->GetSPCCoefficients().empty());
  // The arguments are the SPC and OCP lists, URefFull, USegment, parent mass and calibration mass.
  // With six of them the argument range stays 0 to 0; the call with eight sets it to 7 and 8.
  ICalibrationPolynomialPSDFASTPtr const six = createCalibrationPolynomialPSDFAST({1}, {2}, 3, 4, 5, 6);
  EXPECT_EQ(six->GetURefFull(), 3.0);
  EXPECT_EQ(six->GetUSegment(), 4.0);
  EXPECT_EQ(six->GetParentMass(), 5.0);
  EXPECT_EQ(six->GetCalibMass(), 6.0);
  EXPECT_EQ(six->GetMinArg(), 0.0);
  EXPECT_EQ(six->GetMaxArg(), 0.0);
  ICalibrationPolynomialPSDFASTPtr const eight = createCalibrationPolynomialPSDFAST({1}, {2}, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(eight->GetMinArg(), 7.0);
  EXPECT_EQ(eight->GetMaxArg(), 8.0);
  // Two SPC coefficients against one OCP coefficient are refused at construction, because the
  // polynomial pairs the lists entry by entry.
  EXPECT_THROW(createCalibrationPolynomialPSDFAST({1, 2}, {2}, 3, 4, 5, 6), std::invalid_argument);
}
