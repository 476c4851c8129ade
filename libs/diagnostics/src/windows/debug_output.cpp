/*
 * Formats debug text into a fixed buffer on the stack and passes it to a replaceable sink, an
 * atomic pointer that is never null because a null replacement becomes toDebugger.
 */
#include "debug_output.hpp"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace qarn::diag::details {
namespace {

// Gives OutputDebugStringA the plain signature that DebugSink requires.
void toDebugger(char const* text) { ::OutputDebugStringA(text); }

std::atomic<DebugSink> sink{&toDebugger};

}  // namespace

DebugSink set_debug_sink(DebugSink replacement) noexcept {
  return sink.exchange(replacement != nullptr ? replacement : &toDebugger);
}

void debug_printf(char const* format, ...) noexcept {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  sink.load()(text);
}

}  // namespace qarn::diag::details
