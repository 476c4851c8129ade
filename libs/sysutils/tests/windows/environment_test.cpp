#include <qarn/sys/environment.hpp>

#include <boost/locale/encoding_errors.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using qarn::sys::utf8::getenvvar;

/// Sets a variable of the C library's wide environment for one test.
class ScopedWideVariable {
public:
  ScopedWideVariable(const std::wstring& name, const std::wstring& value) : name_(name) {
    EXPECT_EQ(::_wputenv_s(name_.c_str(), value.c_str()), 0);
  }
  ~ScopedWideVariable() { ::_wputenv_s(name_.c_str(), L""); }

private:
  std::wstring name_;
};

TEST(WindowsEnvironment, ReadsValuesAsUtf8) {
  const ScopedWideVariable plain(L"QARN_ENV_PLAIN", L"C:\\Data");
  // e-acute, euro sign, and U+1F600 as a surrogate pair.
  const ScopedWideVariable wide(L"QARN_ENV_WIDE", std::wstring{L'x', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD83D),
                                                               wchar_t(0xDE00)});
  const ScopedWideVariable wideName(std::wstring{L'Q', wchar_t(0xC4), L'N'}, L"named");

  EXPECT_EQ(getenvvar("QARN_ENV_PLAIN"), std::string("C:\\Data"));
  EXPECT_EQ(getenvvar("qarn_env_plain"), std::string("C:\\Data")) << "Windows names ignore case";
  EXPECT_EQ(getenvvar("QARN_ENV_WIDE"), std::string("x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_EQ(getenvvar("Q\xC3\x84N"), std::string("named"));
  EXPECT_FALSE(getenvvar("QARN_ENV_NEVER_SET"));
  EXPECT_FALSE(getenvvar(std::string(300, 'N'))) << "names beyond the small buffer";
  EXPECT_FALSE(getenvvar("QARN_ENV_PLAIN=")) << "'=' belongs to no name";
}

TEST(WindowsEnvironment, InvalidNamesThrowNamingTheVariable) {
  const std::string names[] = {
      "\xC0",                       // lead byte of an overlong form
      "QARN\xC3",                   // truncated sequence
      "\xED\xA0\x80",               // surrogate code point
      "\xF4\x90\x80\x80",           // above U+10FFFF
      std::string("PATH\0X", 6),    // would read PATH
  };
  for (const auto& name : names) {
    try {
      getenvvar(name);
      ADD_FAILURE() << "no exception for " << testing::PrintToString(name);
    } catch (const std::runtime_error& e) {
      // what() ends at a NUL of the name.
      EXPECT_STREQ(e.what(), ("Reading the environment variable \"" + name + "\" failed").c_str());
    }
  }
}

TEST(WindowsEnvironment, UnpairedSurrogateInAValueIsAConversionError) {
  const ScopedWideVariable high(L"QARN_ENV_HIGH", std::wstring{L'a', wchar_t(0xD800), L'b'});
  const ScopedWideVariable low(L"QARN_ENV_LOW", std::wstring{wchar_t(0xDC00)});
  EXPECT_THROW(getenvvar("QARN_ENV_HIGH"), boost::locale::conv::conversion_error);
  EXPECT_THROW(getenvvar("QARN_ENV_LOW"), boost::locale::conv::conversion_error);
}

}  // namespace
