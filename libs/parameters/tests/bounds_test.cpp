/*
 * Checks the constraints that limit parameter values, first alone through check and description,
 * then inside ParameterSets, where a refused update must surface as an exception. refusal turns
 * such an update into text, so that a test can compare the full message or see that the value was
 * taken. The tree test also reads the values again after the refusals to see them unchanged.
 */
#include <parameters/all_of_constraint.hpp>
#include <parameters/bounds.hpp>
#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/vector_of_range_constraint.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace qarn::mavo;

namespace {

// Comparing NaN with a bound by < or > is always false, so a check that only looked for values
// outside the range would let it through.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Returns the message of a ParameterException; another exception type passes through and fails the
// test. An accepted value stays in the set.
std::string refusal(ParameterSet& set, std::string const& key, boost::any const& value) {
  try {
    set.setParameterValue(key, value);
  } catch (ParameterException const& e) {
    return e.getMessage();
  }
  return "<accepted>";
}

}  // namespace

TEST(Bounds, RangesRefuseNanAndTheInfinitiesEvenWhenTheyReachTheLargestDouble) {
  for (auto const& c : {bounds::finite(), bounds::nonNegative(), bounds::fraction(), bounds::real(-1.0, 1.0)}) {
    for (double bad : {kNan, kInf, -kInf}) EXPECT_FALSE(c->check(boost::any(bad))) << c->description() << " " << bad;
  }
  EXPECT_TRUE(bounds::finite()->check(boost::any(std::numeric_limits<double>::lowest())));
  EXPECT_TRUE(bounds::nonNegative()->check(boost::any(bounds::kLargest)));
  // Even a tiny negative number is refused: the lower limit is exactly zero, without tolerance.
  EXPECT_FALSE(bounds::nonNegative()->check(boost::any(-1e-300)));
  EXPECT_TRUE(bounds::integer(0, 3)->check(boost::any(3)));
  EXPECT_FALSE(bounds::integer(0, 3)->check(boost::any(-1)));
}

TEST(Bounds, ListsAreCheckedElementByElementAtBothDepths) {
  VectorOfRangeConstraint<double> const r(1.0, 5.0);
  EXPECT_EQ(r.description(), "every element in [1,5] (double)");
  EXPECT_TRUE(r.check(boost::any(std::vector<double>{})));
  EXPECT_TRUE(r.check(boost::any(std::vector<double>{1.0, 5.0, 3.0})));
  EXPECT_TRUE(r.check(boost::any(std::vector<std::vector<double>>{{}, {2.0}, {1.0, 4.0}})));
  // The bad value stands last, behind good ones, so a check that stopped at the first element or
  // the first inner list would fail here.
  for (double bad : {kNan, kInf, -kInf, 0.5, 5.5}) {
    EXPECT_FALSE(r.check(boost::any(std::vector<double>{2.0, bad}))) << bad;
    EXPECT_FALSE(r.check(boost::any(std::vector<std::vector<double>>{{2.0}, {3.0, bad}}))) << bad;
  }
  // A value of the wrong type raises an exception instead of giving false: a single double is no
  // list, and a list of float is not converted to double.
  EXPECT_THROW(r.check(boost::any(2.0)), boost::bad_any_cast);
  EXPECT_THROW(r.check(boost::any(std::vector<float>{2.0f})), boost::bad_any_cast);

  auto const f = bounds::floats(0.0f, 10.0f);
  EXPECT_TRUE(f->check(boost::any(std::vector<std::vector<float>>{{0.0f, 10.0f}})));
  EXPECT_FALSE(f->check(boost::any(std::vector<std::vector<float>>{{std::numeric_limits<float>::quiet_NaN()}})));
  auto const i = bounds::integers(-1, 1);
  EXPECT_TRUE(i->check(boost::any(std::vector<int>{-1, 0, 1})));
  EXPECT_FALSE(i->check(boost::any(std::vector<std::vector<int>>{{0}, {2}})));
}

TEST(Bounds, AllOfNeedsEveryPartAndJoinsTheDescriptions) {
  // The ranges overlap in [5,10]: 7 meets both, 3 fails the second and 12 the first.
  auto const both = bounds::allOf({bounds::real(0.0, 10.0), bounds::real(5.0, 20.0)});
  EXPECT_EQ(both->description(), "in [0,10] (double) and in [5,20] (double)");
  EXPECT_TRUE(both->check(boost::any(7.0)));
  EXPECT_FALSE(both->check(boost::any(3.0)));
  EXPECT_FALSE(both->check(boost::any(12.0)));
  auto const* parts = dynamic_cast<AllOfConstraint const*>(both.get());
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->parts().size(), 2u);
}

// A refused value names the full key the value was given for, the value and the range; for a
// value passed on through a mapping, the key it was given for.
TEST(Bounds, ARefusalInATreeNamesTheFullKeyTheValueAndTheRange) {
  auto leaf = std::make_unique<ParameterSet>("Leaf");
  leaf->addParameter("tol", "tolerance", boost::any(0.5), false, bounds::real(0.001, 10.0));
  auto mid = std::make_unique<ParameterSet>("Mid");
  // This parameter has no range of its own; what limits it is the range of Leaf.tol, which the
  // mapping reaches.
  mid->addParameter("tolerance", "passed on", boost::any(0.5), false);
  mid->addChildParameterSet(std::move(leaf));
  mid->mapParameter("tolerance", "Leaf.tol");
  ParameterSet root("root");
  root.addChildParameterSet(std::move(mid));

  EXPECT_EQ(refusal(root, "Mid.Leaf.tol", boost::any(0.0)),
            "Parameter 'Mid.Leaf.tol': Value '0' does not meet constraint: in [0.001,10] (double)");
  EXPECT_EQ(refusal(root, "Mid.tolerance", boost::any(kNan)),
            "Parameter 'Mid.tolerance': Value 'nan' does not meet constraint: in [0.001,10] (double)");
  // The key is relative to Mid here, yet the message gives it from the root.
  EXPECT_EQ(refusal(*root.findParameterSet("Mid"), "Leaf.tol", boost::any(1e300)),
            "Parameter 'Mid.Leaf.tol': Value '1e+300' does not meet constraint: in [0.001,10] (double)");
  // Nothing changed.
  EXPECT_EQ(boost::any_cast<double>(root.getParameterValueAny("Mid.tolerance")), 0.5);
  EXPECT_EQ(boost::any_cast<double>(root.getParameterValueAny("Mid.Leaf.tol")), 0.5);
  // 2 lies within [0.001,10], so the update goes through and the mapping carries it to Leaf.tol.
  EXPECT_EQ(refusal(root, "Mid.tolerance", boost::any(2.0)), "<accepted>");
  EXPECT_EQ(boost::any_cast<double>(root.getParameterValueAny("Mid.Leaf.tol")), 2.0);
}

TEST(Bounds, ARefusedListOfListsShowsTheValueGiven) {
  ParameterSet set("S");
  set.addParameter("lists", "d", boost::any(std::vector<std::vector<double>>{}), false, bounds::reals(0.0, 10.0));
  // The value printer has no case for a list of lists, hence the fixed text; the elements appear
  // only in the part in parentheses.
  EXPECT_EQ(refusal(set, "lists", boost::any(std::vector<std::vector<double>>{{1.5, 2.0}, {kInf}})),
            "Parameter 'lists': Value 'unprintable type' does not meet constraint: every element in [0,10] (double) "
            "(the value given: ((1.5,2),(inf)))");
}
