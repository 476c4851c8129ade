#pragma once

// Case-insensitive comparison of native (UTF-16) path strings, up to their terminators. The
// ntdll-based forms compare in counted chunks with RtlEqualUnicodeString and
// RtlCompareUnicodeString; the fallbacks upper-case character by character with LCMapStringW
// (invariant locale). The plain forms use the ntdll one when ntdll exports it (chosen before
// main), else the fallback.
namespace qarn::sys::details {

bool native_equals(const wchar_t* a, const wchar_t* b);
int native_compare(const wchar_t* a, const wchar_t* b);

bool native_equals_fallback(const wchar_t* a, const wchar_t* b);
int native_compare_fallback(const wchar_t* a, const wchar_t* b);

/// Whether ntdll provides the two functions; the ntdll forms below need them.
bool ntdll_comparison_available();
bool native_equals_ntdll(const wchar_t* a, const wchar_t* b);
int native_compare_ntdll(const wchar_t* a, const wchar_t* b);

}  // namespace qarn::sys::details
