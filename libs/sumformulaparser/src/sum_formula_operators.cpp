/*
 * Supplies the free operators on formulas, the charge arithmetic behind the compound operators,
 * and helpers for entry and building-block lists. Binary arithmetic copies one operand and applies
 * the compound operator to the copy, so the operands keep their values, and a difference that
 * cannot be taken comes back with the entries of a. Comparisons look at symbols and counts and
 * ignore the charge.
 */
#include <sumformulaparser/hill_sorter_compare.hpp>
#include <sumformulaparser/sum_formula.hpp>

#include <algorithm>
#include <limits>
#include <ostream>

namespace qarn::sumformula {

namespace {

// Callers compute in 64 bits and clamp here: 2147483647 + 1 stays 2147483647 instead of
// overflowing.
std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

SymbolCountList hillOrderedWithoutZeros(SymbolCountList const& counts) {
  SymbolCountList entries = removeZeroCounts(counts);
  std::sort(entries.begin(), entries.end(), HillSorterCompare());
  return entries;
}

}  // namespace

CSumFormula operator+(CSumFormula const& a, CSumFormula const& b) {
  CSumFormula sum(a);
  sum += b;
  return sum;
}

CSumFormula operator-(CSumFormula const& a, CSumFormula const& b) {
  CSumFormula difference(a);
  difference -= b;
  return difference;
}

CSumFormula operator*(CSumFormula const& formula, double factor) {
  CSumFormula product(formula);
  product *= factor;
  return product;
}

CSumFormula operator*(double factor, CSumFormula const& formula) { return formula * factor; }

// Entries are compared by position, so both lists must be in the same order. Zero counts take
// part, unlike in operator<: C 2 H 0 and C 2 are unequal, yet neither is less than the other.
bool operator==(CSumFormula const& a, CSumFormula const& b) {
  auto const& x = a.getAtomCounts();
  auto const& y = b.getAtomCounts();
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](SymbolCount const& p, SymbolCount const& q) {
           return p.first == q.first && p.second == q.second;
         });
}

bool operator!=(CSumFormula const& a, CSumFormula const& b) { return !(a == b); }

bool operator<(CSumFormula const& a, CSumFormula const& b) {
  SymbolCountList const x = hillOrderedWithoutZeros(a.getAtomCounts());
  SymbolCountList const y = hillOrderedWithoutZeros(b.getAtomCounts());
  // The first differing entry decides, by symbol in byte order and then by count, so C2H6 comes
  // before C2H7. A list that is the beginning of a longer one comes first.
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](SymbolCount const& p, SymbolCount const& q) {
    if (p.first != q.first) return p.first < q.first;
    return p.second < q.second;
  });
}

bool operator>(CSumFormula const& a, CSumFormula const& b) { return b < a; }

bool operator<=(CSumFormula const& a, CSumFormula const& b) { return !(b < a); }

bool operator>=(CSumFormula const& a, CSumFormula const& b) { return !(a < b); }

std::ostream& operator<<(std::ostream& os, CSumFormula const& formula) { return os << formula(); }

std::ostream& operator<<(std::ostream& os, SymbolCount const& entry) {
  return os << entry.first << ' ' << entry.second << ' ';
}

// An undefined charge is neutral: added to 2 it gives 2, and two undefined charges stay undefined.
std::int32_t addCharges(std::int32_t a, std::int32_t b) {
  if (a == undefinedChargeState) return b;
  if (b == undefinedChargeState) return a;
  return saturate(static_cast<std::int64_t>(a) + b);
}

std::int32_t subtractCharges(std::int32_t a, std::int32_t b) {
  // An undefined a counts as 0, so undefined minus 2 gives -2. The negation is done in 64 bits
  // because the smallest 32-bit value cannot be negated in 32.
  if (a == undefinedChargeState) return b == undefinedChargeState ? undefinedChargeState : saturate(-static_cast<std::int64_t>(b));
  if (b == undefinedChargeState) return a;
  return saturate(static_cast<std::int64_t>(a) - b);
}

SymbolCountList removeZeroCounts(SymbolCountList const& counts) {
  SymbolCountList kept;
  kept.reserve(counts.size());
  std::copy_if(counts.begin(), counts.end(), std::back_inserter(kept), [](SymbolCount const& e) { return e.second != 0.0; });
  return kept;
}

BuildingBlockList sortBuildingBlocks(std::vector<BuildingBlockList> const& lists) {
  BuildingBlockList joined;
  for (auto const& list : lists) joined.insert(joined.end(), list.begin(), list.end());
  // Stable, so blocks that compare equal keep the order of the lists they came from.
  std::stable_sort(joined.begin(), joined.end(), LessBuildingBlock());
  return joined;
}

}  // namespace qarn::sumformula
