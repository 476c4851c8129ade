/*
 * Sends status texts to the debugger and, in a process with a console window, also to standard
 * output or standard error. The channels are chosen once; the two debug functions bypass them.
 */
#include <qarn/logging/status.hpp>

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace qarn::logging::impl {

namespace {

using channel_t = void (*)(char const*);

void debuggerOnly(char const* text) { ::OutputDebugStringA(text); }

void stdoutAndDebugger(char const* text) {
  // Passing the text as an argument keeps a percent sign in it from being read as a conversion.
  std::fprintf(stdout, "%s", text);
  ::OutputDebugStringA(text);
}

void stderrAndDebugger(char const* text) {
  std::fprintf(stderr, "%s", text);
  ::OutputDebugStringA(text);
}

/// The two channels, fixed on first use (thread-safe): the console streams as well only when
/// the process has a console window.
struct Channels {
  channel_t normal;
  channel_t error;
};

Channels const& channels() {
  static Channels const fixed = ::GetConsoleWindow() != nullptr ? Channels{&stdoutAndDebugger, &stderrAndDebugger}
                                                                : Channels{&debuggerOnly, &debuggerOnly};
  return fixed;
}

}  // namespace

void output_message(Status::type status, char const* text) noexcept {
  // A status above 0 takes the error channel, 0 and below the normal one.
  if (!text) return;
  (static_cast<int>(status) > 0 ? channels().error : channels().normal)(text);
}

void output_debug_message(char const* text) noexcept {
  if (text) ::OutputDebugStringA(text);
}

void output_debug_fmt_message(char const* format, ...) noexcept {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ::OutputDebugStringA(text);
}

}  // namespace qarn::logging::impl
