#include <cmdline/element_text.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using qarn::cmdline::parseElement;
using qarn::cmdline::printElement;
using qarn::cmdline::printShortest;

TEST(ElementText, IntAcceptAndReject) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"7", true, 7},       {"+7", true, 7},     {"-0", true, 0},      {"007", true, 7},
      {"-2147483648", true, std::numeric_limits<int>::min()},       {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"1.0", false, 0}, {"0x10", false, 0},
      {"", false, 0},       {"+", false, 0},     {"-", false, 0},      {" 2", false, 0},
      {"2 ", false, 0},     {"1e3", false, 0},   {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int value = 12345;
    EXPECT_EQ(parseElement(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
  }
}

TEST(ElementText, DoubleAcceptAndReject) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1", true, 1.0},     {"-2.5", true, -2.5},  {".5", true, 0.5},  {"5.", true, 5.0},
      {"1e5", true, 1e5},   {"1E-5", true, 1e-5},  {"+3", true, 3.0},  {"1e-400", true, 0.0},
      {"1e", false, 0},     {"1e+", false, 0},     {"1.5x", false, 0}, {"1e400", false, 0},
      {"-1e400", false, 0}, {"0x10", false, 0},    {"", false, 0},     {".", false, 0},
      {"+", false, 0},      {" 1", false, 0},      {"1 ", false, 0},   {"1,5", false, 0},
      {"e5", false, 0},     {"--1", false, 0},     {"1e99999999999999", false, 0},
  };
  for (const auto& c : cases) {
    double value = 42.0;
    EXPECT_EQ(parseElement(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 42.0) << c.text;
  }
}

TEST(ElementText, NonFiniteForms) {
  double d = 0;
  ASSERT_TRUE(parseElement("+INF", d));
  EXPECT_EQ(d, std::numeric_limits<double>::infinity());
  ASSERT_TRUE(parseElement("-Infinity", d));
  EXPECT_EQ(d, -std::numeric_limits<double>::infinity());
  ASSERT_TRUE(parseElement("NaN", d));
  EXPECT_TRUE(std::isnan(d));
  EXPECT_FALSE(std::signbit(d));
  ASSERT_TRUE(parseElement("-nan", d));
  EXPECT_TRUE(std::isnan(d));
  EXPECT_TRUE(std::signbit(d));
  EXPECT_FALSE(parseElement("infin", d));
  EXPECT_FALSE(parseElement("nan1", d));

  float f = 0;
  ASSERT_TRUE(parseElement("-inf", f));
  EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
}

TEST(ElementText, FloatRange) {
  float f = 1.0f;
  EXPECT_FALSE(parseElement("3.5e38", f));
  EXPECT_FALSE(parseElement("1e39", f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_TRUE(parseElement("3.40282347e+38", f));
  EXPECT_EQ(f, std::numeric_limits<float>::max());
  EXPECT_TRUE(parseElement("1e-50", f));
  EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(parseElement("0.1", f));
  EXPECT_EQ(f, 0.1f);  // read directly as float, no double rounding
}

TEST(ElementText, BoolAcceptAndReject) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  const Case cases[] = {
      {"1", true, true},     {"0", true, false},     {"+1", true, true},    {"-0", true, false},
      {"001", true, true},   {"+0", true, false},    {"-00", true, false},  {"true", false, false},
      {"false", false, false}, {"-1", false, false}, {"2", false, false},   {"10", false, false},
      {"", false, false},    {"+", false, false},    {" 1", false, false},  {"0 ", false, false},
  };
  for (const auto& c : cases) {
    bool value = true;
    EXPECT_EQ(parseElement(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ElementText, PrintsAtListPrecision) {
  EXPECT_EQ(printElement(0.1), "0.10000000000000001");
  EXPECT_EQ(printElement(1e-05), "1.0000000000000001e-05");
  EXPECT_EQ(printElement(100000.0), "100000");
  EXPECT_EQ(printElement(1e17), "1e+17");
  EXPECT_EQ(printElement(0.1f), "0.100000001");
  EXPECT_EQ(printElement(-5), "-5");
  EXPECT_EQ(printElement(true), "1");
  EXPECT_EQ(printElement(false), "0");
  EXPECT_EQ(printElement(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(printElement(-std::numeric_limits<float>::infinity()), "-inf");
  EXPECT_EQ(printElement(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(printElement(-std::numeric_limits<double>::quiet_NaN()), "-nan");
}

TEST(ElementText, PrintedNumbersReadBackExactly) {
  const double doubles[] = {0.1, 1e-05, 1.0 / 3.0, -123456.789e-300, std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(), 4e-320, -0.0};
  for (double d : doubles) {
    for (const std::string& text : {printElement(d), printShortest(d)}) {
      double back = 0;
      ASSERT_TRUE(parseElement(text, back)) << text;
      EXPECT_EQ(back, d) << text;
      EXPECT_EQ(std::signbit(back), std::signbit(d)) << text;
    }
  }
  const float floats[] = {0.1f, 1.0f / 3.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()};
  for (float f : floats) {
    for (const std::string& text : {printElement(f), printShortest(f)}) {
      float back = 0;
      ASSERT_TRUE(parseElement(text, back)) << text;
      EXPECT_EQ(back, f) << text;
    }
  }
}

TEST(ElementText, ShortestForm) {
  EXPECT_EQ(printShortest(0.1), "0.1");
  EXPECT_EQ(printShortest(100000.0), "100000");
  EXPECT_EQ(printShortest(1e-05), "1e-05");
  EXPECT_EQ(printShortest(0.000012345678), "1.2345678e-05");
  EXPECT_EQ(printShortest(0.1f), "0.1");
  EXPECT_EQ(printShortest(0.5), "0.5");
}

}  // namespace
