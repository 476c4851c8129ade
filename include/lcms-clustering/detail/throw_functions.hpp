#pragma once

#include <qarn/diag/stack_trace.hpp>
#include <qarn/diag/source_location.hpp>
#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::algorithm::timsclustering {

/// Throws std::runtime_error with `message`, carrying the calling function, file and line and
/// the stack trace. Never returns.
[[noreturn]] inline void throwRuntime(std::string const& message,
                                      ::qarn::diag::SourceLocation const where = ::qarn::diag::SourceLocation::current()) {
  ::qarn::diag::StackTrace trace;
  ::qarn::diag::details::do_throw_exception(std::runtime_error(message), where.function_name(), where.file_name(),
                                            static_cast<int>(where.line()), trace);
}

/// Throws std::logic_error with `message`, like throwRuntime.
[[noreturn]] inline void throwLogic(std::string const& message,
                                    ::qarn::diag::SourceLocation const where = ::qarn::diag::SourceLocation::current()) {
  ::qarn::diag::StackTrace trace;
  ::qarn::diag::details::do_throw_exception(std::logic_error(message), where.function_name(), where.file_name(),
                                            static_cast<int>(where.line()), trace);
}

/// Throws std::invalid_argument with `message`, like throwRuntime.
[[noreturn]] inline void throwInvalidArgument(std::string const& message,
                                              ::qarn::diag::SourceLocation const where = ::qarn::diag::SourceLocation::current()) {
  ::qarn::diag::StackTrace trace;
  ::qarn::diag::details::do_throw_exception(std::invalid_argument(message), where.function_name(), where.file_name(),
                                            static_cast<int>(where.line()), trace);
}

}  // namespace qarn::algorithm::timsclustering
