#include <qarn/logging/status.hpp>

#include <cstdio>

namespace qarn::logging::impl {

void output_message(Status::type status, char const* text) noexcept {
  if (!text) return;
  std::fputs(text, static_cast<int>(status) <= 0 ? stdout : stderr);
}

// There is no debugger channel here.
void output_debug_message(char const*) noexcept {}

void output_debug_fmt_message(char const*, ...) noexcept {}

}  // namespace qarn::logging::impl
