#include "strict_utf8.hpp"

#include <cstdint>

namespace qarn::sys::details {

namespace {

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

bool strict_utf8_to_utf16(const char* first, const char* last, std::wstring& out) {
  while (first != last) {
    const auto lead = static_cast<unsigned char>(*first);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++first;
      continue;
    }
    int continuations = 0;
    std::uint32_t cp = 0;
    // The second byte's range also rules out overlong forms (E0, F0), surrogates (ED) and
    // values above U+10FFFF (F4).
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
      cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      cp = lead & 0x0Fu;
      if (lead == 0xE0) secondLow = 0xA0;
      if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      cp = lead & 0x07u;
      if (lead == 0xF0) secondLow = 0x90;
      if (lead == 0xF4) secondHigh = 0x8F;
    } else {
      return false;
    }
    if (last - first <= continuations) {
      return false;
    }
    for (int i = 1; i <= continuations; ++i) {
      const auto byte = static_cast<unsigned char>(first[i]);
      if (!isContinuation(byte) || (i == 1 && (byte < secondLow || byte > secondHigh))) {
        return false;
      }
      cp = (cp << 6) | (byte & 0x3Fu);
    }
    first += continuations + 1;
    if (cp > 0xFFFFu) {
      out.push_back(static_cast<wchar_t>(0xD800u + ((cp - 0x10000u) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00u + ((cp - 0x10000u) & 0x3FFu)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return true;
}

}  // namespace qarn::sys::details
