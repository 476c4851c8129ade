/*
 * Converts between UTF-16 and a Windows code page picked by an option. Each direction calls the
 * Windows function twice, first to learn the length and then to fill a string of exactly that
 * size. A failed conversion is thrown as utf8::exception, while an unknown option gives a
 * runtime_error.
 */
#include <qarn/sys/native_encoding.hpp>

#include <boost/throw_exception.hpp>
#include <utf8.h>

#include <windows.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace qarn::sys {

namespace {

[[noreturn]] void conversionFailed() { BOOST_THROW_EXCEPTION(::utf8::exception()); }

// The Windows conversions count in int: a longer range cannot be converted.
int lengthOf(std::ptrdiff_t n) {
  // Without this check the cast would cut the length and convert the wrong amount of text.
  if (n > std::numeric_limits<int>::max()) conversionFailed();
  return static_cast<int>(n);
}

}  // namespace

namespace details {

unsigned do_get_codepage(NativeEncodingOption::type option) {
  // The switch is on int so that values outside the enumeration reach the default case.
  switch (static_cast<int>(option)) {
    case NativeEncodingOption::AnsiCodePage: return CP_ACP;
    case NativeEncodingOption::OemCodePage: return CP_OEMCP;
    // Asked anew on each call, because a process can switch its file functions between the two
    // code pages.
    case NativeEncodingOption::FileApisCodePage: return ::AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    default:
      BOOST_THROW_EXCEPTION(std::runtime_error("Invalid native encoding option (ordinal value: " +
                                               std::to_string(static_cast<int>(option)) + ")"));
  }
}

}  // namespace details

std::wstring native_to_utf16(const char* first, const char* last, NativeEncodingOption::type option) {
  // The Windows functions treat a length of zero as an error, yet an empty range is a valid input.
  if (first == last) return {};
  const UINT codePage = details::do_get_codepage(option);
  const int bytes = lengthOf(last - first);
  // MB_ERR_INVALID_CHARS makes malformed input fail here. The second call reads the same bytes and
  // can do without the flag. As the length is passed explicitly, no terminator is counted.
  const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, first, bytes, nullptr, 0);
  if (length == 0) conversionFailed();
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(codePage, 0, first, bytes, result.data(), length) == 0) conversionFailed();
  return result;
}

std::string utf16_to_native(const wchar_t* first, const wchar_t* last, NativeEncodingOption::type option) {
  if (first == last) return {};
  const UINT codePage = details::do_get_codepage(option);
  const int characters = lengthOf(last - first);
  // With no flags and no default character given, characters the code page lacks are replaced
  // rather than reported as an error.
  const int length = ::WideCharToMultiByte(codePage, 0, first, characters, nullptr, 0, nullptr, nullptr);
  if (length == 0) conversionFailed();
  std::string result(static_cast<std::size_t>(length), '\0');
  if (::WideCharToMultiByte(codePage, 0, first, characters, result.data(), length, nullptr, nullptr) == 0) {
    conversionFailed();
  }
  return result;
}

// Goes by the string's size, so embedded NUL characters are converted too.
std::string utf16_to_native(const std::wstring& text, NativeEncodingOption::type option) {
  return utf16_to_native(text.data(), text.data() + text.size(), option);
}

}  // namespace qarn::sys
