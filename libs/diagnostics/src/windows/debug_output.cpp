#include "debug_output.hpp"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace qarn::diag::details {

void debug_printf(char const* format, ...) noexcept {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ::OutputDebugStringA(text);
}

}  // namespace qarn::diag::details
