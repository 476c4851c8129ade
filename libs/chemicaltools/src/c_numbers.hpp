#pragma once

#include <string>

namespace qarn::algorithm::chemicaltools_detail {

/// `strtod` / `strtol` (base 10) in the "C" locale, whatever locale the process has set: leading
/// white space skipped, the longest valid prefix taken, 0 when there is none. `consumed` (when
/// given) receives the number of characters read, 0 when nothing could be read.
double cStrtod(std::string const& text, std::size_t* consumed = nullptr);
long cStrtol(std::string const& text, std::size_t* consumed = nullptr);

/// The default stream form of a double (six significant digits) in the classic locale.
std::string formatDefaultDouble(double value);

}  // namespace qarn::algorithm::chemicaltools_detail
