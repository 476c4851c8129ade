/*
 * Compares path strings without regard to case, either through two ntdll functions or through a
 * character-by-character walk. The ntdll addresses are looked up once during static
 * initialisation, and from them one equality and one ordering function are chosen, each on its
 * own. native_equals and native_compare then just call through the chosen pointers.
 */
#include "native_compare.hpp"

#include <qarn/sys/windows/system_library.hpp>

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cwchar>

namespace qarn::sys::details {

namespace {

using RtlEqualFunction = BOOLEAN NTAPI(PCUNICODE_STRING, PCUNICODE_STRING, BOOLEAN);
using RtlCompareFunction = LONG NTAPI(PCUNICODE_STRING, PCUNICODE_STRING, BOOLEAN);

// Characters per counted string: the largest even byte count a UNICODE_STRING holds.
constexpr std::size_t chunkCharacters = 32766;

struct NtdllComparison {
  RtlEqualFunction* equal = nullptr;
  RtlCompareFunction* compare = nullptr;
};

// A function that is not exported leaves its pointer null, which later selects the fallback for
// that operation alone.
NtdllComparison lookUpNtdll() {
  NtdllComparison found;
  // ntdll is in every process: looked up, never loaded.
  if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
    found.equal = windows::ProcedureAddress(::GetProcAddress(ntdll, "RtlEqualUnicodeString"));
    found.compare = windows::ProcedureAddress(::GetProcAddress(ntdll, "RtlCompareUnicodeString"));
  }
  return found;
}

// Must stay above chosenEquals and chosenCompare: variables of one source file are initialised in
// order of definition, and those two read it.
const NtdllComparison ntdll = lookUpNtdll();

// Describes part of the caller's text without copying it, so the text must outlive the result.
// Length counts bytes in a USHORT, so characters must not exceed chunkCharacters. No terminator is
// needed, and the const_cast only satisfies the field type.
UNICODE_STRING counted(const wchar_t* text, std::size_t characters) {
  UNICODE_STRING s;
  s.Length = static_cast<USHORT>(characters * sizeof(wchar_t));
  s.MaximumLength = s.Length;
  s.Buffer = const_cast<PWSTR>(text);
  return s;
}

// Maps one UTF-16 unit at a time, so the two halves of a surrogate pair are looked at separately.
// A unit that cannot be mapped stands for itself.
wchar_t upper(wchar_t c) {
  wchar_t mapped = c;
  if (::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &c, 1, &mapped, 1) != 1) {
    return c;
  }
  return mapped;
}

// Walks both strings; returns the difference that decides, 0 when both end together.
int walkFallback(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    // Equal units need no mapping, which spares the LCMapStringW calls for the parts that agree
    // exactly.
    if (*a == *b) {
      if (*a == L'\0') return 0;
      continue;
    }
    // Decided before mapping, so that the walk never steps past a terminator. The shorter string
    // sorts first: "ab" against "abc" gives 0 - 99 = -99.
    if (*a == L'\0' || *b == L'\0') {
      return static_cast<int>(*a) - static_cast<int>(*b);
    }
    const wchar_t ua = upper(*a);
    const wchar_t ub = upper(*b);
    if (ua != ub) {
      return static_cast<int>(ua) - static_cast<int>(ub);
    }
  }
}

// Compares the first `characters` of both in chunks; the first non-zero chunk result.
LONG compareChunks(const wchar_t* a, const wchar_t* b, std::size_t characters) {
  // Both strings must have at least characters units. A length of 40000 is compared as 32766 and
  // then 7234.
  for (std::size_t done = 0; done < characters; done += chunkCharacters) {
    const std::size_t n = std::min(chunkCharacters, characters - done);
    const UNICODE_STRING ca = counted(a + done, n);
    const UNICODE_STRING cb = counted(b + done, n);
    const LONG result = ntdll.compare(&ca, &cb, TRUE);
    if (result != 0) return result;
  }
  return 0;
}

using EqualsFunction = bool (*)(const wchar_t*, const wchar_t*);
using CompareFunction = int (*)(const wchar_t*, const wchar_t*);

const EqualsFunction chosenEquals = ntdll.equal != nullptr ? &native_equals_ntdll : &native_equals_fallback;
const CompareFunction chosenCompare = ntdll.compare != nullptr ? &native_compare_ntdll : &native_compare_fallback;

}  // namespace

bool native_equals_fallback(const wchar_t* a, const wchar_t* b) { return walkFallback(a, b) == 0; }

int native_compare_fallback(const wchar_t* a, const wchar_t* b) { return walkFallback(a, b); }

bool ntdll_comparison_available() { return ntdll.equal != nullptr && ntdll.compare != nullptr; }

bool native_equals_ntdll(const wchar_t* a, const wchar_t* b) {
  if (ntdll.equal == nullptr) return native_equals_fallback(a, b);
  const std::size_t la = std::wcslen(a);
  // Different lengths settle the answer and guarantee that the chunks below stay inside both
  // strings.
  if (la != std::wcslen(b)) return false;
  for (std::size_t done = 0; done < la; done += chunkCharacters) {
    const std::size_t n = std::min(chunkCharacters, la - done);
    const UNICODE_STRING ca = counted(a + done, n);
    const UNICODE_STRING cb = counted(b + done, n);
    if (!ntdll.equal(&ca, &cb, TRUE)) return false;
  }
  return true;
}

int native_compare_ntdll(const wchar_t* a, const wchar_t* b) {
  if (ntdll.compare == nullptr) return native_compare_fallback(a, b);
  const std::size_t la = std::wcslen(a);
  const std::size_t lb = std::wcslen(b);
  // Only the shared length is compared here, so neither string is read past its end.
  const LONG common = compareChunks(a, b, std::min(la, lb));
  if (common != 0) return static_cast<int>(common);
  // With equal beginnings the shorter string sorts first.
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

bool native_equals(const wchar_t* a, const wchar_t* b) { return chosenEquals(a, b); }

int native_compare(const wchar_t* a, const wchar_t* b) { return chosenCompare(a, b); }

}  // namespace qarn::sys::details
