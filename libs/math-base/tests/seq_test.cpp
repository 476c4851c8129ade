// The arithmetic sequence: both directions, the count of one, the step-sign errors, the counts that
// cannot be reserved, and steps too small to move the value.

#include <math-base/seq.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::math::seq;
using V = std::vector<double>;

TEST(Seq, SequencesInBothDirections) {
  struct Case {
    double from, to, by;
    V expected;
  };
  std::vector<Case> const cases{
      {0, 10, 2.5, {0, 2.5, 5, 7.5, 10}},
      {0, 10, 3, {0, 3, 6, 9}},
      {10, 0, -4, {10, 6, 2}},
      {5, 5, 0, {5}},
      {5, 5, 1, {5}},
      {0, 10, -20, {0}},  // count trunc(-0.5) + 1 = 1: from alone, whatever the sign
      {0, 10, 20, {0}},
  };
  for (Case const& c : cases) {
    V out{99, 98};
    seq(c.from, c.to, c.by, out);
    EXPECT_EQ(out, c.expected) << c.from << " " << c.to << " " << c.by;
  }
}

TEST(Seq, RepeatedAdditionMayLeaveOutTheUpperEnd) {
  // 0.1 + 0.1 + 0.1 = 0.30000000000000004 > 0.3, and 100 + 9 * (1600 / 9) by repeated addition
  // passes 1700 by one rounding step.
  V out;
  seq(0.0, 0.3, 0.1, out);
  EXPECT_EQ(out, (V{0.0, 0.1, 0.2}));
  seq(100.0, 1700.0, 1600.0 / 9, out);
  ASSERT_EQ(out.size(), 9u);
  EXPECT_LT(out.back(), 1600.0);
}

TEST(Seq, WrongStepSignsAndUnreservableCountsThrow) {
  struct Case {
    double from, to, by;
    std::string message;
    bool logic;
  };
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Case> const cases{
      {0, 10, -6, "size > 1, by <= 0 and from <= to", true},  // count trunc(-1.67) + 1 = 0
      {10, 0, 6, "size > 1, by >= 0 and from > to", true},
      {0, 10, -3, "vector::reserve", false},  // count -2, read as a huge unsigned number
      {0, 1, 1e-300, "vector::reserve", false},
      {nan, 1, 1, "vector::reserve", false},
      {0, 1, nan, "vector::reserve", false},
  };
  for (Case const& c : cases) {
    V out{1, 2, 3};
    try {
      seq(c.from, c.to, c.by, out);
      ADD_FAILURE() << "no exception for " << c.from << " " << c.to << " " << c.by;
    } catch (std::length_error const& e) {
      EXPECT_FALSE(c.logic);
      EXPECT_EQ(std::string(e.what()), c.message);
    } catch (std::logic_error const& e) {
      EXPECT_TRUE(c.logic);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(out.empty());
  }
}

TEST(Seq, AStepThatCannotMoveTheValueEndsTheSequence) {
  V out;
  seq(1e20, 1e20 + 1e6, 1.0, out);  // 1e20 + 1 == 1e20
  EXPECT_EQ(out, V{1e20});
}

}  // namespace
