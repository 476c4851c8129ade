/*
 * Runs one set of string pairs through three equality and ordering implementations, so the ntdll
 * and fallback paths must give the same answers as the pair the library chose. The test loops go
 * over a table of function pointers and put the row's name into failure messages. Short strings
 * cover case folding and ordering, long ones the step from one chunk to the next.
 */
#include "windows/native_compare.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace d = qarn::sys::details;

// Reduces a result to -1, 0 or 1, so the tests depend on its sign and not its size: 7 gives 1 - 0
// = 1.
int sign(int v) { return (v > 0) - (v < 0); }

struct Variant {
  const char* name;
  bool (*equals)(const wchar_t*, const wchar_t*);
  int (*compare)(const wchar_t*, const wchar_t*);
};

const Variant variants[] = {
    {"chosen", &d::native_equals, &d::native_compare},
    {"ntdll", &d::native_equals_ntdll, &d::native_compare_ntdll},
    {"fallback", &d::native_equals_fallback, &d::native_compare_fallback},
};

TEST(NativeCompare, NtdllFunctionsAreFound) { EXPECT_TRUE(d::ntdll_comparison_available()); }

TEST(NativeCompare, CaseInsensitiveEqualityAndOrder) {
  struct Case {
    std::wstring a;
    std::wstring b;
    int order;  // sign of the comparison
  };
  const Case cases[] = {
      {L"", L"", 0},
      {L"C:\\Data\\Run.d", L"c:\\data\\RUN.D", 0},
      {std::wstring{wchar_t(0xC4), L'x'}, std::wstring{wchar_t(0xE4), L'X'}, 0},  // A and a with diaeresis
      {L"abc", L"abcd", -1},
      {L"abcd", L"ABC", 1},
      {L"", L"a", -1},
      {L"abd", L"ABC", 1},
      {L"C:\\a", L"C:\\B", -1},
      {L"C:\\Data/", L"C:\\Data\\", -1},  // no path normalisation: '/' before '\'
  };
  for (const auto& v : variants) {
    for (const auto& c : cases) {
      EXPECT_EQ(v.equals(c.a.c_str(), c.b.c_str()), c.order == 0) << v.name << ": " << testing::PrintToString(c.a);
      EXPECT_EQ(sign(v.compare(c.a.c_str(), c.b.c_str())), c.order) << v.name << ": " << testing::PrintToString(c.a);
      // Swapping the arguments must flip the sign, which catches an order that depends on the
      // argument position.
      EXPECT_EQ(sign(v.compare(c.b.c_str(), c.a.c_str())), -c.order) << v.name << ": " << testing::PrintToString(c.b);
    }
  }
}

// Strings longer than one counted string (32766 characters) are compared in chunks.
TEST(NativeCompare, LongStringsAcrossChunkBoundaries) {
  // 98303 characters: three full chunks and a rest of 5.
  const std::size_t length = 3 * 32766 + 5;
  std::wstring lower(length, L'a');
  std::wstring upper(length, L'A');
  std::wstring laterDifference = lower;
  // Index 32776 lies in the second chunk, so the difference is found only if comparing goes on
  // after an equal first chunk.
  laterDifference[32766 + 10] = L'b';
  std::wstring atBoundary = lower;
  // The first character of the second chunk; a chunk step that is off by one would skip it.
  atBoundary[32766] = L'B';
  const std::wstring longer = lower + L"a";
  for (const auto& v : variants) {
    EXPECT_TRUE(v.equals(lower.c_str(), upper.c_str())) << v.name;
    EXPECT_EQ(v.compare(lower.c_str(), upper.c_str()), 0) << v.name;
    EXPECT_FALSE(v.equals(lower.c_str(), laterDifference.c_str())) << v.name;
    EXPECT_LT(v.compare(lower.c_str(), laterDifference.c_str()), 0) << v.name;
    EXPECT_GT(v.compare(atBoundary.c_str(), upper.c_str()), 0) << v.name;
    EXPECT_FALSE(v.equals(lower.c_str(), longer.c_str())) << v.name;
    EXPECT_LT(v.compare(lower.c_str(), longer.c_str()), 0) << v.name;
  }
}

}  // namespace
