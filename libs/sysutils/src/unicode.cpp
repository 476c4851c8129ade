/*
 * Converts between UTF-8 and UTF-16 with the checked functions of utf8.h, which throw on malformed
 * input.
 */
#include <qarn/sys/unicode.hpp>

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace qarn::sys {

std::wstring utf8_to_utf16(const char* first, const char* last) {
  std::wstring result;
  // Enough for any input: no UTF-8 sequence yields more UTF-16 units than it has bytes.
  result.reserve(static_cast<std::size_t>(last - first));
  while (first != last) {
    const std::uint32_t cp = ::utf8::next(first, last);
    if (cp > 0xFFFFu) {
      // 0xD7C0 is 0xD800 less 0x10000 >> 10, so U+1F600 becomes 0xD83D, 0xDE00.
      result.push_back(static_cast<wchar_t>((cp >> 10) + 0xD7C0u));
      result.push_back(static_cast<wchar_t>((cp & 0x3FFu) + 0xDC00u));
    } else {
      result.push_back(static_cast<wchar_t>(cp));
    }
  }
  return result;
}

std::string utf16_to_utf8(const wchar_t* first, const wchar_t* last) {
  std::string result;
  result.reserve(static_cast<std::size_t>(last - first));
  ::utf8::utf16to8(first, last, std::back_inserter(result));
  return result;
}

}  // namespace qarn::sys
