#pragma once

#include <string>

namespace qarn::sys::details {

/// Strict UTF-8 decoding of [first, last) into UTF-16 code units (one per element of `out`, as
/// `utf8_to_utf16` writes them), appended to `out`. Lead bytes 0xC2 to 0xF4 start sequences of
/// two (to 0xDF), three (to 0xEF) or four bytes; every continuation byte is 0x80 to 0xBF;
/// overlong forms, surrogate code points and values above U+10FFFF are rejected; code points
/// above U+FFFF become surrogate pairs. Returns false at the first invalid or truncated
/// sequence, with `out` holding what was decoded before it. Allocates only for `out`.
bool strict_utf8_to_utf16(const char* first, const char* last, std::wstring& out);

}  // namespace qarn::sys::details
