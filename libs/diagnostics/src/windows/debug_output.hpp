#pragma once

namespace qarn::diag::details {

/// Formats like printf (at most 4095 characters; longer text is cut) and hands the text to the
/// debugger with OutputDebugStringA.
void debug_printf(char const* format, ...) noexcept __attribute__((format(printf, 1, 2)));

}  // namespace qarn::diag::details
