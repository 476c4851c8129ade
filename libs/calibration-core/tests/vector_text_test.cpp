// The number-vector text form inside calibration texts, and the shifted square root of a vector.

#include "calibration_test_support.hpp"

#include <calibration-core/utilities/serialize_vector.hpp>
#include <calibration-core/utilities/sqrt_vector.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace qarn::calibration;
using qarn::calibration::test::messageOf;
using V = std::vector<double>;

namespace {

std::string written(V const& v) {
  std::ostringstream os;
  SerializeVector(v, os);
  return os.str();
}

/// What is left in the stream after the reader.
std::string leftOver(std::istringstream& is) {
  is.clear();
  std::string rest;
  std::getline(is, rest, '\0');
  return rest;
}

}  // namespace

TEST(VectorText, WrittenForm) {
  EXPECT_EQ(written({}), "V1.0VectorDouble 0 ");
  EXPECT_EQ(written({1.5, -2, 0.1}), "V1.0VectorDouble 3 1.5 -2 0.100000000000000006 ");

  // The precision stays at 18 for what the caller writes next.
  std::ostringstream os;
  SerializeVector({}, os);
  os << 0.1;
  EXPECT_EQ(os.str(), "V1.0VectorDouble 0 0.100000000000000006");
}

TEST(VectorText, ReadingBothForms) {
  struct Case {
    char const* name;
    char const* text;
    V expected;
    bool complete;
    char const* left;
  };
  std::vector<Case> const cases{
      {"empty vector stops behind the count", "V1.0VectorDouble 0 7 8", {}, true, " 7 8"},
      {"count then values, the rest unread", "V1.0VectorDouble 2 4 5 7", {4, 5}, true, " 7"},
      {"values across a line break", "V1.0VectorDouble 2 4\n5 x", {4, 5}, true, " x"},
      {"one-value form", "3.5 V1.0VectorDouble 1 2", {3.5}, true, " V1.0VectorDouble 1 2"},
      {"one-value word that only begins with a number", "3.5abc 1", {3.5}, true, " 1"},
      {"header in the wrong case is a one-value word", "v1.0VectorDouble 2 4 5", {0}, false, " 2 4 5"},
      {"count is no number", "V1.0VectorDouble x 1", {}, false, "x 1"},
      {"a value is no number", "V1.0VectorDouble 3 4 x 6", {4}, false, "x 6"},
      {"text ends inside the values", "V1.0VectorDouble 2 4 .", {4}, false, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    V v{99, 98};
    std::istringstream is(c.text);
    EXPECT_EQ(DeserializeVector(v, is), c.complete);
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(leftOver(is), c.left);
  }
}

TEST(VectorText, RefusesCountsTheTextCannotHold) {
  // A damaged count must not reserve memory for values that are not there.
  struct Case {
    char const* text;
    char const* message;
  };
  std::vector<Case> const cases{
      {"V1.0VectorDouble -1 4", "vector deserialization: negative element count -1"},
      {"V1.0VectorDouble 2000000000 1 2",
       "vector deserialization: element count 2000000000 exceeds the 2 values the rest of the text can hold"},
      {"V1.0VectorDouble 3 4 5", "vector deserialization: element count 3 exceeds the 2 values the rest of the text can hold"},
      {"V1.0VectorDouble 1", "vector deserialization: element count 1 exceeds the 0 values the rest of the text can hold"},
  };
  for (Case const& c : cases) {
    V v{1, 2};
    std::istringstream is(c.text);
    EXPECT_EQ(messageOf<std::length_error>([&] { DeserializeVector(v, is); }), c.message);
    EXPECT_TRUE(v.empty()) << c.text;
  }

  // The tightest texts that do hold their count.
  for (char const* tight : {"V1.0VectorDouble 3 1 2 3", "V1.0VectorDouble 3-1-2-3", "V1.0VectorDouble 3.5.5.5"}) {
    V v;
    std::istringstream is(tight);
    EXPECT_TRUE(DeserializeVector(v, is)) << tight;
    EXPECT_EQ(v.size(), 3u) << tight;
  }
}

TEST(VectorText, NoWordLeftFails) {
  for (char const* text : {"", "   \n\t "}) {
    V v{1};
    std::istringstream is(text);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { DeserializeVector(v, is); }), "vector deserialization");
    EXPECT_EQ(v, V{1}) << "the vector is left as it was";
  }
}

TEST(VectorText, WriteThenReadIsBitIdentical) {
  V const values = test::finiteDoubles(2000);
  std::istringstream is(written(values) + "tail");
  V back;
  ASSERT_TRUE(DeserializeVector(back, is));
  ASSERT_EQ(back.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(test::bitsOf(back[i]), test::bitsOf(values[i])) << "value " << values[i] << " at " << i;
  }
  EXPECT_EQ(leftOver(is), " tail");
}

TEST(SqrtVector, ShiftedSquareRoot) {
  EXPECT_TRUE(detail::sqrtVector({}, -1e9).empty());
  EXPECT_EQ(detail::sqrtVector({3, -1}, 1), (V{2, 0}));
  V const nan = detail::sqrtVector({std::numeric_limits<double>::quiet_NaN()}, 0);
  EXPECT_TRUE(std::isnan(nan[0])) << "a NaN sum is not below zero";
  EXPECT_EQ(messageOf<std::invalid_argument>([] { detail::sqrtVector({3, -1}, 0.5); }), "c4 too small.");
}
