#include <qarn/sys/unicode.hpp>

#include <gtest/gtest.h>
#include <utf8.h>

#include <string>

namespace {

std::wstring toUtf16(const std::string& bytes) {
  return qarn::sys::utf8_to_utf16(bytes.data(), bytes.data() + bytes.size());
}

std::string toUtf8(const std::wstring& units) {
  return qarn::sys::utf16_to_utf8(units.data(), units.data() + units.size());
}

TEST(Unicode, ValidConversionsBothWays) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"", L""},
      {"abc", L"abc"},
      {"\xC3\xA9", std::wstring{wchar_t(0x00E9)}},
      {"\xE2\x82\xAC", std::wstring{wchar_t(0x20AC)}},
      {"\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
      {"\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(toUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Unicode, HighBitsOfWideElementsAreIgnored) {
  EXPECT_EQ(toUtf8(std::wstring{wchar_t(0x10041)}), "A");
}

TEST(Unicode, Utf8ErrorsUseTheLibraryTypes) {
  EXPECT_THROW(toUtf16("a\xC3"), utf8::not_enough_room);
  EXPECT_THROW(toUtf16("\xF0\x9F\x98"), utf8::not_enough_room);
  struct Case {
    std::string bytes;
    unsigned char offending;
  };
  const Case invalid[] = {
      {"\xC0\x80", 0xC0},   // overlong
      {"\xE0\x80\x80", 0xE0},  // overlong three-byte form
      {"\x80", 0x80},       // continuation byte as lead
      {"\xF8\x88\x80\x80\x80", 0xF8},
      {"\xC3\x41", 0xC3},   // missing continuation byte
  };
  for (const auto& c : invalid) {
    try {
      toUtf16(c.bytes);
      ADD_FAILURE() << "no error for case with lead " << int(c.offending);
    } catch (const utf8::invalid_utf8& e) {
      EXPECT_EQ(e.utf8_octet(), c.offending);
    }
  }
  for (const std::string bytes : {"\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    try {
      toUtf16(bytes);
      ADD_FAILURE() << "no error";
    } catch (const utf8::invalid_code_point& e) {
      EXPECT_EQ(e.code_point(), 0u);
    }
  }
}

TEST(Unicode, Utf16ErrorsNameTheOffendingUnit) {
  struct Case {
    std::wstring units;
    std::uint16_t offending;
  };
  const Case cases[] = {
      {std::wstring{wchar_t(0xD83D)}, 0xD83D},
      {std::wstring{wchar_t(0xDE00)}, 0xDE00},
      {std::wstring{wchar_t(0xD83D), wchar_t(0x0041)}, 0x0041},
  };
  for (const auto& c : cases) {
    try {
      toUtf8(c.units);
      ADD_FAILURE() << "no error for " << c.offending;
    } catch (const utf8::invalid_utf16& e) {
      EXPECT_EQ(e.utf16_word(), c.offending);
    }
  }
}

}  // namespace
