#pragma once

#include <string>

namespace qarn::sys {

/// Validating UTF-8 to UTF-16 conversion of [first, last). Each element of the result holds one
/// 16-bit code unit. Throws ::utf8::not_enough_room, ::utf8::invalid_utf8 or ::utf8::invalid_code_point.
std::wstring utf8_to_utf16(const char* first, const char* last);

/// UTF-16 to UTF-8 conversion of [first, last); only the low 16 bits of each element are used.
/// Throws ::utf8::invalid_utf16 for an unpaired or misplaced surrogate.
std::string utf16_to_utf8(const wchar_t* first, const wchar_t* last);

}  // namespace qarn::sys
