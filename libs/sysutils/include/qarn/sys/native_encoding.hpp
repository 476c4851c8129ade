#pragma once

#include <string>

namespace qarn::sys {

/// The code page of the program's 8-bit strings on Windows.
struct NativeEncodingOption {
  enum type {
    AnsiCodePage = 0,     ///< CP_ACP
    OemCodePage = 1,      ///< CP_OEMCP
    FileApisCodePage = 2  ///< CP_ACP while AreFileApisANSI(), else CP_OEMCP
  };
};

#ifdef _WIN32

namespace details {

/// The code page number of an option. Throws std::runtime_error "Invalid native encoding option
/// (ordinal value: <n>)" for any other value.
unsigned do_get_codepage(NativeEncodingOption::type option);

}  // namespace details

/// [first, last) in the option's code page to UTF-16. Empty input gives an empty string without
/// a call into Windows; input that is not valid in the code page throws ::utf8::exception.
std::wstring native_to_utf16(const char* first, const char* last, NativeEncodingOption::type option);

/// [first, last) to the option's code page; characters it cannot represent become its default
/// character. A failed conversion throws ::utf8::exception.
std::string utf16_to_native(const wchar_t* first, const wchar_t* last, NativeEncodingOption::type option);
std::string utf16_to_native(const std::wstring& text, NativeEncodingOption::type option);

#endif

}  // namespace qarn::sys
