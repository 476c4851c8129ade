#include <cmdline/list_text.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::cmdline::extractFromStringStream;
using qarn::cmdline::kListFormatError;
using qarn::cmdline::toListText;

template <class V>
V readAll(const std::string& text) {
  std::istringstream is(text);
  V value;
  extractFromStringStream(is, value);
  return value;
}

template <class V>
std::string readError(const std::string& text) {
  try {
    readAll<V>(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

using Ints = std::vector<int>;
using Doubles = std::vector<double>;
using Strings = std::vector<std::string>;
using IntRows = std::vector<std::vector<int>>;
using StringRows = std::vector<std::vector<std::string>>;

TEST(ListText, PrintsListsAndRows) {
  EXPECT_EQ(toListText(Ints{1, 2, 3}), "(1,2,3)");
  EXPECT_EQ(toListText(Ints{}), "()");
  EXPECT_EQ(toListText(IntRows{{1, 2, 3}, {4, 5}, {}, {6, 7, 8, 9}}), "(1,2,3;4,5;;6,7,8,9)");
  EXPECT_EQ(toListText(Doubles{0.1, 1e-05, 100000, 1e17}), "(0.10000000000000001,1.0000000000000001e-05,100000,1e+17)");
  EXPECT_EQ(toListText(std::vector<float>{0.1f}), "(0.100000001)");
  EXPECT_EQ(toListText(std::vector<bool>{true, false}), "(1,0)");
  EXPECT_EQ(toListText(Strings{"a", " b", ""}), "(a, b,)");
  EXPECT_EQ(toListText(IntRows{{}, {}}), "(;)");
}

TEST(ListText, ReadsRowsAndEmptyRows) {
  EXPECT_EQ(readAll<IntRows>("(1,2,3;4,5;;6,7,8,9)"), (IntRows{{1, 2, 3}, {4, 5}, {}, {6, 7, 8, 9}}));
  EXPECT_EQ(readAll<IntRows>("(;)"), (IntRows{{}, {}}));
  EXPECT_EQ(readAll<IntRows>("(1;)"), (IntRows{{1}, {}}));
  EXPECT_EQ(readAll<IntRows>("(1,2,3)"), (IntRows{{1, 2, 3}}));
  EXPECT_EQ(readAll<Ints>("(1,2,3"), (Ints{1, 2, 3}));
  EXPECT_EQ(readAll<Strings>("(1,,2)"), (Strings{"1", "", "2"}));
  EXPECT_EQ(readAll<Strings>("(a, b)"), (Strings{"a", " b"}));
  EXPECT_EQ(readAll<Strings>("(1;2)"), (Strings{"1;2"}));
  EXPECT_EQ(readAll<Strings>("(,)"), (Strings{"", ""}));
}

TEST(ListText, ConversionAndFormatErrors) {
  struct Case {
    std::string message;
    std::string actual;
  };
  const Case cases[] = {
      {"Could not parse \"\" as a i", readError<Ints>("(1,,2)")},
      {"Could not parse \" 2\" as a i", readError<Ints>("(1, 2)")},
      {"Could not parse \"1;2\" as a d", readError<Doubles>("(1;2)")},
      {"Could not parse \"2147483648\" as a i", readError<Ints>("(2147483648)")},
      {"Could not parse \"1e400\" as a d", readError<Doubles>("(1e400)")},
      {"Could not parse \"3.5e38\" as a f", readError<std::vector<float>>("(3.5e38)")},
      {"Could not parse \"true\" as a b", readError<std::vector<bool>>("(true)")},
      {"Could not parse \"x\" as a i", readError<IntRows>("(1;2,x)")},
      {"Could not parse \"(\" as a i", readError<Ints>("(())")},
      {kListFormatError, readError<Ints>(" (1)")},
      {kListFormatError, readError<Ints>("1,2")},
      {kListFormatError, readError<Ints>("")},
      {kListFormatError, readError<StringRows>("x")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.message);
}

TEST(ListText, StreamStandsAfterClosingParenthesis) {
  std::istringstream is("(1,2)(3)x");
  Ints value{9};
  extractFromStringStream(is, value);
  EXPECT_EQ(value, (Ints{1, 2}));
  extractFromStringStream(is, value);
  EXPECT_EQ(value, (Ints{3}));
  EXPECT_EQ(is.peek(), 'x');
}

template <class V>
void expectRoundTrip(const V& value) {
  const std::string text = toListText(value);
  EXPECT_EQ(readAll<V>(text), value) << text;
}

TEST(ListText, PrintedValuesReadBack) {
  expectRoundTrip(Ints{});
  expectRoundTrip(Ints{-2147483647 - 1, 0, 2147483647});
  expectRoundTrip(Doubles{0.1, 1e-05, 1.0 / 3.0, -1e300, 4e-320});
  expectRoundTrip(std::vector<float>{0.1f, 3.4028235e38f, -1.0f / 3.0f});
  expectRoundTrip(std::vector<bool>{true, false, true});
  expectRoundTrip(Strings{"a b", "", "c"});
  expectRoundTrip(IntRows{{1, 2, 3}, {4, 5}, {}, {6, 7, 8, 9}});
  expectRoundTrip(IntRows{{}, {}});
  expectRoundTrip(IntRows{{7}, {}});
  expectRoundTrip(StringRows{{"x", ""}, {}, {"y"}});
}

// Values whose content would be empty: each gets a form of its own.
TEST(ListText, EmptyContentValuesReadBack) {
  EXPECT_EQ(toListText(IntRows{}), "()");
  EXPECT_EQ(toListText(IntRows{{}}), "(())");
  EXPECT_EQ(toListText(Strings{}), "()");
  EXPECT_EQ(toListText(Strings{""}), "(())");
  expectRoundTrip(IntRows{});
  expectRoundTrip(IntRows{{}});
  expectRoundTrip(std::vector<std::vector<double>>{});
  expectRoundTrip(std::vector<std::vector<bool>>{{}});
  expectRoundTrip(StringRows{});
  expectRoundTrip(StringRows{{}});
  expectRoundTrip(Strings{});
  expectRoundTrip(Strings{""});
  // A string starting with "(" is still an ordinary element.
  expectRoundTrip(Strings{"("});
  EXPECT_EQ(readAll<Strings>("(()"), (Strings{"("}));
}

TEST(ListText, NonFiniteElementsKeepTheirSign) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(toListText(Doubles{nan, -nan, inf, -inf}), "(nan,-nan,inf,-inf)");
  const Doubles back = readAll<Doubles>("(nan,-nan,+INF,-Infinity,NaN)");
  ASSERT_EQ(back.size(), 5u);
  EXPECT_TRUE(std::isnan(back[0]) && !std::signbit(back[0]));
  EXPECT_TRUE(std::isnan(back[1]) && std::signbit(back[1]));
  EXPECT_EQ(back[2], inf);
  EXPECT_EQ(back[3], -inf);
  EXPECT_TRUE(std::isnan(back[4]));
}

}  // namespace
