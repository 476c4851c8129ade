#pragma once

#include <boost/current_function.hpp>

namespace qarn::logging::impl {

/// Severity of a status line of the logging machinery itself.
struct Status {
  enum type { INFO = 0, WARN = 1, ERROR = 2 };
};

/// Status lines bypass loggers, sinks and the output mutex. Texts are cut at 4095 characters;
/// callers end their messages with their own "\n".

/// Writes `text` unchanged: status 0 or below to standard output, anything else to standard error.
/// On Windows also to the debugger, and only there when the process has no console window.
void output_message(Status::type status, char const* text) noexcept;

/// Writes ">>>>>>>>|- WORD in [qarn-logconf:BASENAME:LINE] - MESSAGE".
void do_report(Status::type status, char const* message, char const* file, long line, char const* function) noexcept;

/// printf-style form of `do_report`.
void do_report_fmt(Status::type status, char const* file, long line, char const* function, char const* format, ...) noexcept
    __attribute__((format(printf, 5, 6)));

/// Reports the exception being handled with status ERROR; call only inside a catch handler.
void do_report_active_exception(char const* message, char const* file, long line, char const* function) noexcept;

/// printf-style form of `do_report_active_exception`.
void do_report_active_exception_fmt(char const* file, long line, char const* function, char const* format, ...) noexcept
    __attribute__((format(printf, 4, 5)));

/// Debugger output (OutputDebugStringA, texts cut at 4095 characters) on Windows; they do nothing
/// on POSIX.
void output_debug_message(char const* text) noexcept;
void output_debug_fmt_message(char const* format, ...) noexcept __attribute__((format(printf, 1, 2)));

}  // namespace qarn::logging::impl

/// Reports from the calling source position.
#define QARN_LOG_STATUS(status, message) \
  ::qarn::logging::impl::do_report((status), (message), __FILE__, __LINE__, BOOST_CURRENT_FUNCTION)
#define QARN_LOG_STATUS_FMT(status, ...) \
  ::qarn::logging::impl::do_report_fmt((status), __FILE__, __LINE__, BOOST_CURRENT_FUNCTION, __VA_ARGS__)
#define QARN_LOG_ACTIVE_EXCEPTION(message) \
  ::qarn::logging::impl::do_report_active_exception((message), __FILE__, __LINE__, BOOST_CURRENT_FUNCTION)
#define QARN_LOG_ACTIVE_EXCEPTION_FMT(...) \
  ::qarn::logging::impl::do_report_active_exception_fmt(__FILE__, __LINE__, BOOST_CURRENT_FUNCTION, __VA_ARGS__)
