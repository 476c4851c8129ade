// The strict decoder of environment names against the validating utfcpp conversion: both accept
// exactly the same inputs and give the same code units.
#include "strict_utf8.hpp"

#include <qarn/sys/unicode.hpp>

#include <utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* first = reinterpret_cast<const char*>(data);
  std::wstring strict;
  const bool accepted = qarn::sys::details::strict_utf8_to_utf16(first, first + size, strict);
  std::wstring reference;
  bool referenceAccepted = true;
  try {
    reference = qarn::sys::utf8_to_utf16(first, first + size);
  } catch (const ::utf8::exception&) {
    referenceAccepted = false;
  }
  if (accepted != referenceAccepted || (accepted && strict != reference)) {
    std::abort();
  }
  return 0;
}
