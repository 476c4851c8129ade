/*
 * Orders (symbol, count) pairs with C first, H next and the rest by plain string comparison, and
 * prints them after sorting the caller's own list in place.
 */
#include <sumformulaparser/hill_sorter_compare.hpp>

#include "count_text.hpp"

#include <algorithm>
#include <cmath>

namespace qarn::sumformula {

namespace {

/// Ascending counts, NaN after every number.
bool countBefore(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

}  // namespace

bool HillSorterCompare::operator()(SymbolCount const& a, SymbolCount const& b) const {
  for (char const* first : {"C", "H"}) {
    bool const aIs = a.first == first;
    bool const bIs = b.first == first;
    // Two pairs of the same symbol fall back to the counts; NaN needs its fixed place at the end
    // because std::sort requires a strict weak ordering.
    if (aIs) return !bIs || countBefore(a.second, b.second);
    if (bIs) return false;
  }
  if (a.first != b.first) return a.first < b.first;
  return countBefore(a.second, b.second);
}

std::string HillSortedString(SymbolCountList& counts) {
  std::sort(counts.begin(), counts.end(), HillSorterCompare());
  std::string text;
  for (auto const& [symbol, count] : counts) {
    text += symbol;
    text += ' ';
    detail::appendShortCount(text, count);
    text += ' ';
  }
  return text;
}

}  // namespace qarn::sumformula
