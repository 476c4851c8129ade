#pragma once

#include <qarn/diag/stack_trace.hpp>

#include <boost/current_function.hpp>
#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>

namespace qarn::diag {

using StackTraceInfo = boost::error_info<StackTraceTag, StackTrace>;

namespace details {

/// Throws `e` as boost::wrapexcept<E>: caught as E (and its bases) and as boost::exception carrying
/// the throw location and `trace`. Information already attached to `e` (when E derives from
/// boost::exception) is kept; throw location and trace replace earlier ones.
template <class E>
[[noreturn]] void do_throw_exception(E const& e, char const* function, char const* file, int line, StackTrace const& trace) {
  boost::wrapexcept<E> x(e);
  boost::exception& bx = x;
  bx << boost::throw_function(function) << boost::throw_file(file) << boost::throw_line(line) << StackTraceInfo(trace);
  throw x;
}

}  // namespace details
}  // namespace qarn::diag

/// Throw site: records the stack first, then evaluates the exception expression (so message texts are
/// built after the capture), then throws it with location and trace. Recording the stack costs
/// microseconds; the trace text is made when it is first read.
#define QARN_THROW(...)                                                                                \
  do {                                                                                                 \
    ::qarn::diag::StackTrace qarn_throw_trace_;                                                        \
    ::qarn::diag::details::do_throw_exception((__VA_ARGS__), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, \
                                              qarn_throw_trace_);                                      \
  } while (false)
