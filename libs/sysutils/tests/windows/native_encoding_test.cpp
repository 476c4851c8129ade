/*
 * Converts text between native code pages and UTF-16 in both directions and checks results, errors
 * and substitutions. The fixture first confirms the ANSI code page, because the byte strings used
 * here have their expected meaning only in that one. Bad input bytes and bad options must throw,
 * while characters the code page lacks are replaced.
 */
#include <qarn/sys/native_encoding.hpp>

#include <gtest/gtest.h>
#include <utf8.h>

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {

using qarn::sys::NativeEncodingOption;
using qarn::sys::native_to_utf16;
using qarn::sys::utf16_to_native;

// These cases run under LC_ALL=ja_JP.UTF-8 (CMakeLists.txt): the ANSI and OEM code page is 932
// (Shift JIS), a multi-byte code page with invalid sequences.
class NativeEncoding : public testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so a wrong locale shows up as this
  // message and not as many conversion mismatches.
  void SetUp() override { ASSERT_EQ(::GetACP(), 932u) << "the test expects the Japanese ANSI code page"; }
};

const NativeEncodingOption::type allOptions[] = {NativeEncodingOption::AnsiCodePage, NativeEncodingOption::OemCodePage,
                                                  NativeEncodingOption::FileApisCodePage};

std::wstring toWide(const std::string& bytes, NativeEncodingOption::type option) {
  return native_to_utf16(bytes.data(), bytes.data() + bytes.size(), option);
}

TEST_F(NativeEncoding, CodePageOfEachOption) {
  EXPECT_EQ(qarn::sys::details::do_get_codepage(NativeEncodingOption::AnsiCodePage), unsigned{CP_ACP});
  EXPECT_EQ(qarn::sys::details::do_get_codepage(NativeEncodingOption::OemCodePage), unsigned{CP_OEMCP});
  ASSERT_TRUE(::AreFileApisANSI());
  EXPECT_EQ(qarn::sys::details::do_get_codepage(NativeEncodingOption::FileApisCodePage), unsigned{CP_ACP});
  ::SetFileApisToOEM();
  // EXPECT and not ASSERT: a fatal failure would return before the switch back to ANSI, and this
  // process-wide setting would leak into later tests.
  EXPECT_EQ(qarn::sys::details::do_get_codepage(NativeEncodingOption::FileApisCodePage), unsigned{CP_OEMCP});
  ::SetFileApisToANSI();
}

TEST_F(NativeEncoding, RoundTripsEveryOption) {
  // "Nihon" in Shift JIS and ASCII around it.
  const std::string native = "a\x93\xfa\x96\x7b" "b";
  // The native literal is split before its last b because a hex escape takes in every hex digit
  // that follows, so \x7bb would be read as one escape. Its six bytes match these four UTF-16
  // units.
  const std::wstring wide{L'a', wchar_t(0x65E5), wchar_t(0x672C), L'b'};
  // ANSI and OEM are the same code page in this locale, so one expected result serves every
  // option.
  for (auto option : allOptions) {
    EXPECT_EQ(toWide(native, option), wide) << option;
    EXPECT_EQ(utf16_to_native(wide, option), native) << option;
    // The range ends after one unit although the string goes on, so the end pointer must be
    // respected.
    EXPECT_EQ(utf16_to_native(wide.data(), wide.data() + 1, option), "a") << option;
  }
}

TEST_F(NativeEncoding, EmptyRangesConvertWithoutAnyCheck) {
  const char* bytes = "x";
  const wchar_t* units = L"x";
  // Ordinal 3 throws for non-empty text, as BadOrdinalThrowsNamingIt expects, so an empty result
  // here shows that the empty range is handled before the option is checked.
  const auto invalid = static_cast<NativeEncodingOption::type>(3);
  for (auto option : {NativeEncodingOption::AnsiCodePage, invalid}) {
    EXPECT_EQ(native_to_utf16(bytes, bytes, option), L"");
    EXPECT_EQ(utf16_to_native(units, units, option), "");
    EXPECT_EQ(utf16_to_native(std::wstring(), option), "");
  }
}

TEST_F(NativeEncoding, InvalidBytesThrowInsteadOfReplacement) {
  const std::string cases[] = {
      "\x81",        // lead byte at the end
      "ab\x81",      // after valid text
      "\x81\x20",    // lead byte with an invalid trail byte
  };
  for (const auto& bytes : cases) {
    for (auto option : allOptions) {
      EXPECT_THROW(toWide(bytes, option), ::utf8::exception) << testing::PrintToString(bytes);
    }
  }
}

TEST_F(NativeEncoding, UnrepresentableCharactersBecomeTheDefaultCharacter) {
  const std::wstring wide{L'a', wchar_t(0x0100), L'b'};  // A with macron: not in code page 932
  EXPECT_EQ(utf16_to_native(wide, NativeEncodingOption::AnsiCodePage), "a?b");
}

TEST_F(NativeEncoding, BadOrdinalThrowsNamingIt) {
  for (int ordinal : {3, -1, 1000}) {
    const auto option = static_cast<NativeEncodingOption::type>(ordinal);
    const std::string text = "Invalid native encoding option (ordinal value: " + std::to_string(ordinal) + ")";
    // Caught by hand because the message is compared too; ADD_FAILURE reports the case where
    // nothing is thrown.
    try {
      toWide("a", option);
      ADD_FAILURE() << ordinal;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
    EXPECT_THROW(utf16_to_native(std::wstring(L"a"), option), std::runtime_error);
  }
}

}  // namespace
