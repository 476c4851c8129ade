#pragma once

namespace qarn::diag::details {

/// Formats one notice of capture or symbolisation (printf-style, no line end) and hands it to the
/// handler installed with `StackTrace::setNoticeHandler`, or writes it as one line to standard error.
void trace_notice(char const* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qarn::diag::details
