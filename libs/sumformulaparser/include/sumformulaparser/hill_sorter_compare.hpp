#pragma once

#include <sumformulaparser/sum_formula_types.hpp>

#include <string>

namespace qarn::sumformula {

/// Hill order of (symbol, count) pairs: "C" first, then "H" (whether or not there is carbon), then
/// every other symbol in byte order. Equal symbols are ordered by ascending count; a NaN count
/// goes after every number, so the order stays a strict weak order for sorting.
///
/// This comparator differs from the one of the same name over atom compositions, which treats
/// equal symbols as equivalent whatever their counts.
struct HillSorterCompare {
  bool operator()(SymbolCount const& a, SymbolCount const& b) const;
};

/// Sorts `counts` in place in Hill order (unstable sort) and returns, for each pair in the new order,
/// the symbol, a blank, the count (six significant digits, as a standard stream writes a double)
/// and a blank: [("O",6), ("C",6), ("H",12)] gives "C 6 H 12 O 6 ". An empty list gives "".
std::string HillSortedString(SymbolCountList& counts);

}  // namespace qarn::sumformula
