// The coefficient views through which the conversion policies read any functional record, the
// plain coefficient holders, and the computed views of the time-of-flight records.

#include "calibration_test_support.hpp"

#include "constants/cubic_functional_constants.hpp"
#include "constants/linear_functional_constants.hpp"
#include "constants/quadratic_functional_constants.hpp"
#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof/calibration_constants_functional_tof1_temperature_compensation.hpp"
#include "constants/tof2/calibration_constants_functional_tof2.hpp"
#include "constants/tof2/calibration_constants_functional_tof2_temperature_compensation.hpp"


#include <calibration-core/interfaces/clone.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace qarn::calibration;
using namespace qarn::calibration::Constants;

namespace {

// The three holders below inherit their constructors and add only Clone, built on the copy
// constructor, so the tests see the base holders' own storage and defaults.
struct Linear final : LinearFunctionalConstants {
  using LinearFunctionalConstants::LinearFunctionalConstants;
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<Linear>(*this); }
};
struct Quadratic final : QuadraticFunctionalConstants {
  using QuadraticFunctionalConstants::QuadraticFunctionalConstants;
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<Quadratic>(*this); }
};
struct Cubic final : CubicFunctionalConstants {
  using CubicFunctionalConstants::CubicFunctionalConstants;
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<Cubic>(*this); }
};
/// A record that computes its own A1: the holder's A1 squared must follow it.
struct QuadraticWithOwnA1 final : QuadraticFunctionalConstants {
  // Only the getter is replaced. SetA1 still stores its argument, but GetA1 goes on answering 2.0
  // whatever was stored.
  double GetA1() const override { return 2.0; }
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<QuadraticWithOwnA1>(*this); }
};

}  // namespace

// A default holder carries the coefficients of the identity polynomial, 0 + 1·x + 0·x², with the
// tilt flag set. A1Square has no setter here and is expected to follow A1.
TEST(CoefficientHolders, DefaultsValuesAndTilt) {
  Linear linear;
  EXPECT_EQ(linear.GetA0(), 0.0);
  EXPECT_EQ(linear.GetA1(), 1.0);

  Quadratic q;
  EXPECT_EQ(q.GetA0(), 0.0);
  EXPECT_EQ(q.GetA1(), 1.0);
  EXPECT_EQ(q.GetA2(), 0.0);
  EXPECT_TRUE(q.GetTilt());
  EXPECT_EQ(q.GetA1Square(), 1.0);

  // A negative A1 loses its sign in the square: -3 gives 9.
  Quadratic fromValues(5, -3, 2);
  EXPECT_EQ(fromValues.GetA0(), 5.0);
  EXPECT_EQ(fromValues.GetA2(), 2.0);
  EXPECT_TRUE(fromValues.GetTilt());
  EXPECT_EQ(fromValues.GetA1Square(), 9.0);

  Cubic c(1, 2, 3, 4);
  EXPECT_EQ(c.GetA3(), 4.0);
  EXPECT_TRUE(c.GetTilt());
  EXPECT_EQ(c.GetA1Square(), 4.0);

  // The tilt flag travels with copies, also through Clone.
  q.SetTilt(false);
  c.SetTilt(false);
  // The plain copy constructor is checked first, because Clone relies on it. The two lines after
  // it go through the interface-typed clone helper, as code that knows only the view would.
  EXPECT_FALSE(Quadratic(q).GetTilt());
  EXPECT_FALSE(clone<ICalibrationConstantsFunctionalComputationQuadratic>(q)->GetTilt());
  EXPECT_FALSE(clone<ICalibrationConstantsFunctionalComputationCubic>(c)->GetTilt());

  QuadraticWithOwnA1 own;
  // A square taken from the stored value would be 100. The expected 4.0 = 2.0 * 2.0 shows that
  // GetA1Square goes through the virtual GetA1.
  own.SetA1(10.0);
  EXPECT_EQ(own.GetA1Square(), 4.0);
}

TEST(CoefficientViews, WhichRecordOffersWhichView) {
  // The raw pointer is kept for the cast below, while the unique_ptr on the next line owns the
  // object and deletes it.
  ICloneable const* linearOnly = new Linear();
  std::unique_ptr<ICloneable const> owner(linearOnly);
  EXPECT_EQ(dynamic_cast<ICalibrationConstantsFunctionalComputationQuadratic const*>(linearOnly), nullptr)
      << "a linear record cannot serve a policy that needs the quadratic view";

  auto tof2 = boost::make_shared<CalibrationConstantsFunctionalTOF2>();
  // Narrowing to the general functional pointer makes the casts below real run-time queries: they
  // succeed only if the record's dynamic type implements the view.
  ICalibrationConstantsFunctionalPtr functional = tof2;
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationLinear>(functional));
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationQuadratic>(functional));
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationCubic>(functional));
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationShift>(functional));

  // A first-generation record stops at the quadratic view. The cubic and shift views tell the
  // generations apart, so a record that gains or loses one of them fails here.
  ICalibrationConstantsFunctionalPtr tof1 = boost::make_shared<CalibrationConstantsFunctionalTOF1>();
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationQuadratic>(tof1));
  EXPECT_FALSE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationCubic>(tof1));
  EXPECT_FALSE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationShift>(tof1));
}

// The time-of-flight records compute A0 = c0, A1 = 1e12 / c1, A2 = c2 (and A3 = c3 for TOF2) on
// every call, with A1Square = 1e12 / c1², not A1². Every record of both generations must agree.
TEST(CoefficientViews, TimeOfFlightRecordsComputeTheirCoefficients) {
  // Each case builds its record behind the quadratic view, the widest one that both generations
  // share, so a single loop body can check all four types.
  struct Case {
    char const* name;
    std::function<boost::shared_ptr<ICalibrationConstantsFunctionalComputationQuadratic>(double c0, double c1, double c2)> make;
  };
  // The compensated makers capture this vector by reference. It must stay in scope for as long as
  // the cases are called.
  std::vector<double> const temps{25.0};
  std::vector<Case> const cases{
      {"TOF1", [](double c0, double c1, double c2) { return boost::make_shared<CalibrationConstantsFunctionalTOF1>(c0, c1, c2); }},
      {"TOF1 compensated",
       [&](double c0, double c1, double c2) {
         return boost::make_shared<CalibrationConstantsFunctionalTOF1TemperatureCompensation>(c0, c1, c2, temps);
       }},
      {"TOF2",
       [](double c0, double c1, double c2) {
         // The two trailing zeros are c3 and DM, which the quadratic view does not show.
         return boost::make_shared<CalibrationConstantsFunctionalTOF2>(c0, c1, c2, 0.0, 0.0);
       }},
      {"TOF2 compensated",
       [&](double c0, double c1, double c2) {
         return boost::make_shared<CalibrationConstantsFunctionalTOF2TemperatureCompensation>(c0, c1, c2, 0.0, 0.0, temps);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // With c1 = 1e12, A1 is 1e12 / 1e12 = 1, but A1Square is 1e12 / 1e24 = 1e-12. The tilt flag is
    // off, unlike in the plain holders, which start with it on.
    auto defaults = c.make(0.0, 1e12, 0.0);
    EXPECT_EQ(defaults->GetA0(), 0.0);
    EXPECT_EQ(defaults->GetA1(), 1.0);
    EXPECT_EQ(defaults->GetA2(), 0.0);
    EXPECT_EQ(defaults->GetA1Square(), 1e-12);
    EXPECT_FALSE(defaults->GetTilt());

    // With c1 = 5e11, A1 is 2 and A1Square is 1e12 / 2.5e23 = 4e-12, far from A1 * A1 = 4.
    auto r = c.make(7.5, 5e11, -3e-6);
    EXPECT_EQ(r->GetA0(), 7.5);
    EXPECT_EQ(r->GetA1(), 2.0);
    EXPECT_EQ(r->GetA2(), -3e-6);
    // The comparison is exact, so a record that evaluated the quotient in another order, such as
    // 1e12 / c1 / c1, could differ in the last bit and fail.
    EXPECT_EQ(r->GetA1Square(), 1e12 / (5e11 * 5e11));
    EXPECT_NE(r->GetA1Square(), r->GetA1() * r->GetA1());

    // The setter has to invert the formula, since c1 is what the record holds: c1 = 1e12 / 4 =
    // 2.5e11, from which GetA1 computes 4 again.
    r->SetA1(4.0);
    // The quadratic view has no access to c1, so the record is asked for its generation's
    // interface. The second cast is not tested for null; a new case must therefore implement one
    // of these two interfaces.
    auto const c1 = [&] {
      if (auto t = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(r)) return t->GetC1();
      return boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(r)->GetC1();
    }();
    EXPECT_EQ(c1, 2.5e11);
    EXPECT_EQ(r->GetA1(), 4.0);
    r->SetA0(-1.0);
    r->SetA2(6.0);
    EXPECT_EQ(r->GetA0(), -1.0);
    EXPECT_EQ(r->GetA2(), 6.0);

    // No guard: c1 = 0 gives an infinite A1, A1 = 0 an infinite c1.
    EXPECT_EQ(c.make(0.0, 0.0, 0.0)->GetA1(), std::numeric_limits<double>::infinity());
    // Zero survives the round trip: c1 becomes 1e12 / 0 = infinity, and 1e12 / infinity reads back
    // as 0.
    r->SetA1(0.0);
    EXPECT_EQ(r->GetA1(), 0.0);
  }
}

TEST(CoefficientViews, SecondGenerationCubicAndShift) {
  // The arguments are c0, c1, c2, c3 and DM, in that order.
  CalibrationConstantsFunctionalTOF2 r(1, 5e11, 0, 3e-9, -0.25);
  EXPECT_EQ(r.GetA3(), 3e-9);
  EXPECT_EQ(r.GetDM(), -0.25);
  // A3 is c3 itself, without the 1e12 scaling of A1, so the value set through the view comes back
  // unchanged from GetC3.
  r.SetA3(7.0);
  r.SetDM(2.0);
  EXPECT_EQ(r.GetC3(), 7.0);
  EXPECT_EQ(r.GetDM(), 2.0);
}
