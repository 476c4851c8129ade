// The HPC calibration polynomial: tolerant equality field by field, the order, its text block and
// its description.

#include "calibration_test_support.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationPolynomialHPC;

namespace {

using PolyPtr = boost::shared_ptr<ICalibrationPolynomialHPC>;

// Every field has its own nonzero value, so swapped fields would show in the text tests, and a
// relative change in the equality test really alters the field. The constructor takes c0 before
// c2, while the text block writes c2 first.
PolyPtr polynomial() {
  PolyPtr p(new CalibrationPolynomialHPC({0.5, -1e-3, 2e-7}, 1.25, -3.5, 100.0, 2000.0));
  p->SetParentMass(700.0);
  p->SetMinArg(0.1);
  p->SetMaxArg(0.9);
  return p;
}

// Copies through the interface's clone, so the copy keeps the concrete type; the released pointer
// passes into the shared one.
PolyPtr copyOf(PolyPtr const& p) { return PolyPtr(clone(p).release()); }

/// A calibration polynomial of another kind.
class OtherPolynomial : public virtual ICalibrationPolynomial {
public:
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<OtherPolynomial>(*this); }
  double GetParentMass() const override { return 700.0; }
  void SetParentMass(double const&) override {}
  double GetMinArg() const override { return 0.1; }
  void SetMinArg(double const&) override {}
  double GetMaxArg() const override { return 0.9; }
  void SetMaxArg(double const&) override {}
  // Accepts any polynomial, so a comparison that merely asked the other side would wrongly
  // succeed.
  bool Equals(boost::shared_ptr<ICalibrationPolynomial> const&) const override { return true; }
  // These coefficients, like the parent mass and argument range above, match those of
  // polynomial(). The rejection must then come from the type and not from a differing value.
  std::vector<double> GetPolynomialCoefficients() const override { return {0.5, -1e-3, 2e-7}; }
  std::string ToString() const override { return ""; }
  int GetOrder() const override { return 2; }
};

TEST(HpcPolynomial, EqualityComparesEveryFieldWithinTheTolerance) {
  PolyPtr const p = polynomial();
  EXPECT_TRUE(p->Equals(copyOf(p)));
  EXPECT_FALSE(p->Equals(boost::shared_ptr<ICalibrationPolynomial>()));
  EXPECT_FALSE(p->Equals(boost::shared_ptr<ICalibrationPolynomial>(new OtherPolynomial)));

  using Change = std::function<void(ICalibrationPolynomialHPC&)>;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // A relative change of 1e-12 is some 4500 machine epsilons: tiny, yet far beyond the tolerance
  // of three. It would do nothing to a field that is 0.
  auto const relative = [](double v) { return v * (1 + 1e-12); };
  std::vector<std::pair<char const*, Change>> const changes{
      {"c0", [&](auto& q) { q.SetC0(relative(q.GetC0())); }},
      {"c2", [&](auto& q) { q.SetC2(relative(q.GetC2())); }},
      {"global min mass", [&](auto& q) { q.SetGlobalMinMass(relative(q.GetGlobalMinMass())); }},
      {"global max mass", [&](auto& q) { q.SetGlobalMaxMass(relative(q.GetGlobalMaxMass())); }},
      {"parent mass", [&](auto& q) { q.SetParentMass(relative(q.GetParentMass())); }},
      {"min arg", [&](auto& q) { q.SetMinArg(relative(q.GetMinArg())); }},
      {"max arg", [&](auto& q) { q.SetMaxArg(relative(q.GetMaxArg())); }},
      {"one coefficient", [&](auto& q) { q.SetPolynomialCoefficients({0.5, relative(-1e-3), 2e-7}); }},
      {"a NaN coefficient", [&](auto& q) { q.SetPolynomialCoefficients({0.5, nan, 2e-7}); }},
      {"one coefficient more", [&](auto& q) { q.SetPolynomialCoefficients({0.5, -1e-3, 2e-7, 0.0}); }},
      {"one coefficient fewer", [&](auto& q) { q.SetPolynomialCoefficients({0.5, -1e-3}); }},
  };
  // Each change is made to a fresh copy, so exactly one property differs, and equality is asked in
  // both directions. For the coefficient lists of different length this covers the longer one on
  // either side.
  for (auto const& [name, change] : changes) {
    PolyPtr const q = copyOf(p);
    change(*q);
    EXPECT_FALSE(p->Equals(q)) << name;
    EXPECT_FALSE(q->Equals(p)) << name;
  }
  // Within three machine epsilons is equal; a NaN polynomial is not equal even to its own copy.
  PolyPtr const near = copyOf(p);
  // The factor rounds to 1 plus one epsilon, which moves 1.25 to the next larger double.
  near->SetC0(p->GetC0() * (1 + 2e-16));
  EXPECT_TRUE(p->Equals(near));
  PolyPtr const withNan = copyOf(p);
  withNan->SetPolynomialCoefficients({nan});
  EXPECT_FALSE(withNan->Equals(copyOf(withNan)));
}

// The order is the number of coefficients minus one, so an empty polynomial has order -1. The
// getter on the interface hands out a copy: writing 99 into it leaves the polynomial at 0.5.
TEST(HpcPolynomial, OrderAndCoefficientCopies) {
  CalibrationPolynomialHPC empty;
  EXPECT_EQ(empty.GetOrder(), -1);
  EXPECT_EQ(polynomial()->GetOrder(), 2);
  PolyPtr const p = polynomial();
  std::vector<double> coefficients = p->GetPolynomialCoefficients();
  coefficients[0] = 99.0;
  EXPECT_EQ(p->GetPolynomialCoefficients()[0], 0.5);
  auto& concrete = dynamic_cast<CalibrationPolynomialHPC&>(*p);
  std::vector<double> const& same = concrete.GetPolynomialCoefficients();
  // The explicit copy exists before the setter runs, so the setter does not read from a vector it
  // is replacing.
  concrete.SetPolynomialCoefficients(std::vector<double>(same));
  EXPECT_EQ(p->GetOrder(), 2);
}

// The block is appended to the text already there and brings its own leading and trailing space.
// Numbers have 18 significant digits, which is why -1e-3 appears as -0.00100000000000000002.
// Parent mass and argument range are not part of the block.
TEST(HpcPolynomial, TextBlock) {
  PolyPtr const held = polynomial();
  auto const& p = dynamic_cast<CalibrationPolynomialHPC const&>(*held);
  std::string text = "head";
  p.SerializeToString(text);
  EXPECT_EQ(text,
            "head V1.0CHPCData  Order 2 vCoeff V1.0VectorDouble 3 0.5 -0.00100000000000000002 1.99999999999999991e-07  c2 -3.5 "
            "c0 1.25 minMass 100 maxMass 2000 bUse 0 endCHPCData ");

  // The order -1 of an empty polynomial is written as an unsigned 64-bit number, 2^64 - 1. The
  // empty coefficient list leaves two spaces after its count.
  std::string emptyText;
  CalibrationPolynomialHPC().SerializeToString(emptyText);
  EXPECT_EQ(emptyText,
            " V1.0CHPCData  Order 18446744073709551615 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 "
            "endCHPCData ");
}

// Unlike the text block, the description includes the parent mass and the argument range, and it
// shortens the numbers: 2e-07 instead of 1.99999999999999991e-07. It is therefore not suited to
// restoring exact values.
TEST(HpcPolynomial, Description) {
  EXPECT_EQ(polynomial()->ToString(),
            "\tCalibrationPolynomialHPC[ \n"
            "\t\tc0 = 1.25, c2 = -3.5, global mass range = [100,2000]\n"
            "\t\tparent mass = 700, arg range = [0.1,0.9]\n"
            "\t\torder = 2, coefficients = (0.5,-0.001,2e-07)\n"
            "\t] \n");
}

}  // namespace
