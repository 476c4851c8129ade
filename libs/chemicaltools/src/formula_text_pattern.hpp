#pragma once

#include <string_view>

namespace qarn::algorithm::chemicaltools_detail {

/// Whether the whole text has the form of a formula: an optional "[", one or more units, an
/// optional "]" and optional digits. A unit is an element (optionally "^" and up to three digits,
/// an upper-case letter, an optional lower-case letter, digits) or a mixture (an upper-case letter,
/// "<", one or more parts, ">"; a part is digits and dots with every dot followed by a digit, an
/// element symbol, optionally "{" digit pairs "a,b" separated by ";" or "|" "}", optionally "+"),
/// and may carry a charge "^" digits "+" or "-". A deterministic scan, linear in the length.
bool matchesFormulaPattern(std::string_view text);

}  // namespace qarn::algorithm::chemicaltools_detail
