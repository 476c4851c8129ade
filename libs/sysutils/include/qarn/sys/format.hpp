#pragma once

#include <boost/format.hpp>

#include <memory>
#include <string>

namespace qarn::sys {

/// A Boost.Format formatter; the type returned by `format`. Take the text with `str()`.
template <class Ch, class Tr = std::char_traits<Ch>, class Alloc = std::allocator<Ch>>
class BasicFormatter : public boost::basic_format<Ch, Tr, Alloc> {
 public:
  using base_type = boost::basic_format<Ch, Tr, Alloc>;

  BasicFormatter() = default;
  /// A null text leaves the formatter empty and unparsed.
  explicit BasicFormatter(const Ch* text) : base_type(text) {}
};

/// Builds a formatter on `text` and feeds `args` in order, as Boost.Format's `%` does.
/// Placeholders that do not match the arguments raise Boost.Format's own errors.
template <class Ch, class... Args>
BasicFormatter<Ch> format(const Ch* text, const Args&... args) {
  BasicFormatter<Ch> formatter(text);
  (static_cast<void>(formatter % args), ...);
  return formatter;
}

}  // namespace qarn::sys
