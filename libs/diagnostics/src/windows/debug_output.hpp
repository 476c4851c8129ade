#pragma once

namespace qarn::diag::details {

/// Formats like printf (at most 4095 characters; longer text is cut) and hands the text to the
/// debug sink, OutputDebugStringA unless another was set.
void debug_printf(char const* format, ...) noexcept __attribute__((format(printf, 1, 2)));

/// Receives the finished text of debug_printf.
using DebugSink = void (*)(char const* text);

/// Replaces the sink (null restores OutputDebugStringA) and returns the one it replaces, so that
/// a test can see exactly what would reach the debugger.
DebugSink set_debug_sink(DebugSink sink) noexcept;

}  // namespace qarn::diag::details
