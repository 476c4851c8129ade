#include <lcms-calibration/mass_tolerance.hpp>
#include <lcms-calibration/reference_list_constraints.hpp>

#include <parameters/range_constraint.hpp>
#include <parameters/vector_of_values_constraint.hpp>

#include <qarn/sys/type_info.hpp>

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using DoubleLists = std::vector<std::vector<double>>;
using FloatLists = std::vector<std::vector<float>>;

std::string messageOf(auto const& f) {
  try {
    f();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(AbsoluteTolerance, PpmScalesWithTheMassAndDaIsConstant) {
  EXPECT_NEAR(absoluteToleranceForMass({MassToleranceUnit::ppm, 10.0}, 500.0), 0.005, 1e-15);
  for (double const m : {100.0, 500.0, 2000.0}) EXPECT_EQ(absoluteToleranceForMass({MassToleranceUnit::Da, 0.01}, m), 0.01);
}

TEST(AbsoluteTolerance, PointsAndUnknownUnitsCannotBeConverted) {
  std::string const prefix =
      "absoluteToleranceForMass: tolerance unit doesn't allow transformation to absolute Tolerance. Unit: ";
  EXPECT_EQ(messageOf([] { absoluteToleranceForMass({MassToleranceUnit::points, 3.0}, 500.0); }), prefix + "points");
  EXPECT_EQ(messageOf([] { absoluteToleranceForMass({static_cast<MassToleranceUnit::Type>(7), 3.0}, 500.0); }),
            prefix + "??");
}

TEST(RefMZConstraint, CasesWithMinimalLengthTwo) {
  RefMZConstraint<DoubleLists> const c(2);
  struct Case {
    DoubleLists value;
    bool check;
    bool strict;
  };
  double const nan = std::numeric_limits<double>::quiet_NaN();
  Case const cases[] = {
      {{}, true, false},
      {{{100.1, 200.2}, {300.3, 400.4}}, true, true},
      {{{100.1, 100.1}}, false, false},          // one distinct value
      {{std::vector<double>(5, 622.03)}, false, false},  // five copies are still one value
      {{{100.1, 100.1, 200.0}}, true, true},     // repeats removed, two remain
      {{{100.1, 0.0}}, false, false},
      {{{100.1, -5.0}}, false, false},
      {{{100.1, 200.2}, {}}, false, false},      // an empty inner list
      {{{100.1, nan}}, true, true},              // NaN does not fail the sign test
      {{{300.0, 100.0}}, true, true},            // order does not matter
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(c.check(boost::any(cases[i].value)), cases[i].check) << "case " << i;
    EXPECT_EQ(c.strict_check(boost::any(cases[i].value)), cases[i].strict) << "case " << i;
  }
}

TEST(RefRtConstraint, CountsRepeatedEntries) {
  RefRtConstraint<FloatLists> const c(2);
  struct Case {
    FloatLists value;
    bool check;
    bool strict;
  };
  Case const cases[] = {
      {{}, true, false},
      {{{60.f, 60.f}}, true, true},  // repeats count for retention times
      {{{60.f}}, false, false},
      {{{60.f, 0.f}}, false, false},
      {{{60.f, 90.f}, {10.f, -1.f}}, false, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(c.check(boost::any(cases[i].value)), cases[i].check) << "case " << i;
    EXPECT_EQ(c.strict_check(boost::any(cases[i].value)), cases[i].strict) << "case " << i;
  }
}

TEST(ReferenceListConstraints, CheckNeverChangesTheValue) {
  DoubleLists const original{{300.5, 100.0, 300.5}};
  boost::any const value(original);
  RefMZConstraint<DoubleLists> const c(2);
  EXPECT_TRUE(c.check(value));
  EXPECT_EQ(boost::any_cast<DoubleLists const&>(value), original);
}

TEST(ReferenceListConstraints, DescriptionsNameTheTypeAndLength) {
  EXPECT_EQ(RefMZConstraint<DoubleLists>(2).description(),
            "be a " + sys::niceName(typeid(DoubleLists)) + " with at least one list of at least 2 distinct positive values");
  EXPECT_EQ(RefRtConstraint<FloatLists>(3).description(),
            "be a " + sys::niceName(typeid(FloatLists)) + " with at least one list of at least 3 positive values");
}

TEST(ReferenceListConstraints, WrongValueTypeIsABadCast) {
  RefMZConstraint<DoubleLists> const mz(2);
  RefRtConstraint<FloatLists> const rt(2);
  boost::any const floats(FloatLists{{1.f, 2.f}});
  boost::any const doubles(DoubleLists{{1.0, 2.0}});
  EXPECT_THROW(mz.check(floats), boost::bad_any_cast);
  EXPECT_THROW(mz.strict_check(floats), boost::bad_any_cast);
  EXPECT_THROW(rt.check(doubles), boost::bad_any_cast);
  EXPECT_THROW(rt.strict_check(doubles), boost::bad_any_cast);
}

TEST(GenericConstraints, ToleranceRangeAndModelNames) {
  mavo::RangeConstraint<double> const range(0.0, std::numeric_limits<double>::max());
  EXPECT_EQ(range.description(), "in [0,1.79769e+308] (double)");
  EXPECT_TRUE(range.check(boost::any(0.0)));
  EXPECT_TRUE(range.check(boost::any(1e300)));
  EXPECT_FALSE(range.check(boost::any(-0.001)));
  EXPECT_FALSE(range.check(boost::any(std::numeric_limits<double>::quiet_NaN())));

  using Strings = std::vector<std::string>;
  mavo::VectorOfValuesConstraint<std::string> const models(Strings{"Linear", "Enhanced Cubic"});
  EXPECT_TRUE(models.check(boost::any(Strings{})));
  EXPECT_TRUE(models.check(boost::any(Strings{"Linear"})));
  EXPECT_FALSE(models.check(boost::any(Strings{"Linear", "Cubic"})));
}

}  // namespace
}  // namespace qarn::algorithm
