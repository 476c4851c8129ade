#include "strict_utf8.hpp"

#include <qarn/sys/unicode.hpp>

#include <gtest/gtest.h>
#include <utf8.h>

#include <string>

namespace {

struct Decoded {
  bool ok;
  std::wstring units;
};

Decoded decode(const std::string& bytes) {
  Decoded d{false, {}};
  d.ok = qarn::sys::details::strict_utf8_to_utf16(bytes.data(), bytes.data() + bytes.size(), d.units);
  return d;
}

TEST(StrictUtf8, AcceptsEachSequenceLengthAtItsBounds) {
  struct Case {
    std::string bytes;
    std::wstring units;
  };
  const Case cases[] = {
      {"", L""},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"\x7F", L"\x7F"},
      {"\xC2\x80", std::wstring{wchar_t(0x80)}},
      {"\xDF\xBF", std::wstring{wchar_t(0x7FF)}},
      {"\xE0\xA0\x80", std::wstring{wchar_t(0x800)}},
      {"\xED\x9F\xBF", std::wstring{wchar_t(0xD7FF)}},
      {"\xEE\x80\x80", std::wstring{wchar_t(0xE000)}},
      {"\xEF\xBF\xBF", std::wstring{wchar_t(0xFFFF)}},
      {"\xF0\x90\x80\x80", std::wstring{wchar_t(0xD800), wchar_t(0xDC00)}},
      {"\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}},
  };
  for (const auto& c : cases) {
    const auto d = decode(c.bytes);
    EXPECT_TRUE(d.ok) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.units, c.units) << testing::PrintToString(c.bytes);
  }
}

TEST(StrictUtf8, RejectsWhatUtfcppRejects) {
  const std::string cases[] = {
      "\x80",              // continuation byte as lead
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong
      "\xE0\x9F\xBF",      // overlong three-byte form
      "\xED\xA0\x80",      // high surrogate
      "\xED\xBF\xBF",      // low surrogate
      "\xF0\x8F\xBF\xBF",  // overlong four-byte form
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  // lead byte beyond F4
      "\xFF",
      "\xC3",              // truncated at the end
      "\xE2\x82",
      "\xC3\x28",          // continuation out of range
      "ab\xC0",            // invalid after valid text
  };
  for (const auto& bytes : cases) {
    EXPECT_FALSE(decode(bytes).ok) << testing::PrintToString(bytes);
    EXPECT_THROW(qarn::sys::utf8_to_utf16(bytes.data(), bytes.data() + bytes.size()), ::utf8::exception)
        << testing::PrintToString(bytes);
  }
}

TEST(StrictUtf8, KeepsWhatWasDecodedBeforeTheFault) {
  const auto d = decode("ab\xC0z");
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.units, L"ab");
}

}  // namespace
