/*
 * Each formula holds a shared pointer to one data block, and its methods read or change that block
 * in place. A change therefore shows in all formulas that share the block, which come about
 * through the sharing constructor or recycle; the ordinary copy constructor makes a block of its
 * own. The text is a cache: arithmetic that alters the entries and a new charge both clear it, and
 * operator() renders it again when asked.
 */
#include <sumformulaparser/sum_formula.hpp>

#include "sum_formula_implementation.hpp"

#include <algorithm>
#include <map>
#include <numeric>

namespace qarn::sumformula {

namespace {

using Impl = CSumFormula::CSumFormulaImplementation;

// The longer list is cut to the length of the shorter: symbols C, H, O with counts 2, 6 give C 2
// and H 6, and O is dropped.
SymbolCountList zipEntries(std::vector<std::string> const& symbols, auto const& counts) {
  SymbolCountList entries;
  std::size_t const n = std::min(symbols.size(), counts.size());
  entries.reserve(n);
  for (std::size_t i = 0; i < n; ++i) entries.emplace_back(symbols[i], static_cast<double>(counts[i]));
  return entries;
}

/// Whether, symbol by symbol, the count in `smaller` does not exceed the count in `larger` (a
/// missing symbol counting 0). The first entry of a symbol in `larger` is its count; the last entry
/// of a symbol in `smaller` is compared.
bool contains(SymbolCountList const& larger, SymbolCountList const& smaller) {
  // Each pair holds the larger side's count and then the smaller side's, which starts at 0 for
  // symbols that `smaller` lacks. With C 2 H 6 as larger and C 2 H 7 as smaller, 7 > 6 makes the
  // result false.
  std::map<std::string, std::pair<double, double>> counts;
  for (auto const& [symbol, count] : larger) counts.try_emplace(symbol, count, 0.0);
  for (auto const& [symbol, count] : smaller) {
    auto const found = counts.find(symbol);
    if (found != counts.end()) {
      found->second.second = count;
    } else if (count > 0) {
      return false;
    }
  }
  return std::none_of(counts.begin(), counts.end(), [](auto const& e) { return e.second.second > e.second.first; });
}

}  // namespace

CSumFormula::CSumFormula() : impl_(std::make_shared<Impl>()) {}

CSumFormula::CSumFormula(std::string const& text, SYMBOLTYPE type)
    : impl_(std::make_shared<Impl>(text, BuildingBlockList(), type)) {}

CSumFormula::CSumFormula(std::string const& text, BuildingBlockList const& buildingBlocks, SYMBOLTYPE type)
    : impl_(std::make_shared<Impl>(text, buildingBlocks, type)) {}

CSumFormula::CSumFormula(SymbolCountList const& counts, BuildingBlockList const& buildingBlocks, SYMBOLTYPE type)
    : impl_(std::make_shared<Impl>(counts, buildingBlocks, type)) {}

CSumFormula::CSumFormula(std::vector<std::string> const& symbols, std::vector<std::uint32_t> const& counts,
                         BuildingBlockList const& buildingBlocks, SYMBOLTYPE type)
    : impl_(std::make_shared<Impl>(zipEntries(symbols, counts), buildingBlocks, type)) {}

CSumFormula::CSumFormula(std::vector<std::string> const& symbols, std::vector<double> const& counts,
                         BuildingBlockList const& buildingBlocks, SYMBOLTYPE type)
    : impl_(std::make_shared<Impl>(zipEntries(symbols, counts), buildingBlocks, type)) {}

// Copies the data, so later changes to either formula leave the other alone. With the text
// dropped, operator() renders it from the sorted entries.
CSumFormula::CSumFormula(CSumFormula const& other) : ISumFormula(), impl_(std::make_shared<Impl>(*other.impl_)) {
  impl_->formulaText.clear();
  impl_->sortHill();
}

// The flag's value is ignored; its presence alone selects this overload, which shares the block
// instead of copying it.
CSumFormula::CSumFormula(CSumFormula const& other, bool /*share*/) : ISumFormula(), impl_(other.impl_) {}

CSumFormula::~CSumFormula() = default;

// Const for the caller, yet the first call after a change writes the rendered text into the shared
// block. The returned reference points into that block, so a later change empties the string
// behind it.
std::string const& CSumFormula::operator()() const { return impl_->render(); }

// Writes into the present block instead of replacing the pointer, so formulas that share this one
// take on the new values too. The building-block list is not assigned and stays that of the
// target.
CSumFormula& CSumFormula::operator=(CSumFormula const& other) {
  if (impl_ != other.impl_) {
    Impl& target = *impl_;
    Impl const& source = *other.impl_;
    target.formulaText = source.formulaText;
    target.symbolType = source.symbolType;
    target.atomCounts = source.atomCounts;
    target.firstPassResult = source.firstPassResult;
    target.isExpanded = source.isExpanded;
    target.chargeState = source.chargeState;
  }
  return *this;
}

// Here the pointer is replaced: formulas that shared the old block keep it unchanged, and the new
// one has no building blocks.
CSumFormula& CSumFormula::operator=(std::string const& text) {
  impl_ = std::make_shared<Impl>(text, BuildingBlockList(), MIXEDMODE);
  return *this;
}

void CSumFormula::recycle(CSumFormula const& other) { impl_ = other.impl_; }

SymbolCountList const& CSumFormula::getAtomCounts() const { return impl_->atomCounts; }

SymbolCountList const& CSumFormula::getFirstPassResult() const { return impl_->firstPassResult; }

BuildingBlockList const& CSumFormula::getBuildingBlockList() const { return impl_->buildingBlockList; }

double CSumFormula::getAtomCount(std::string const& symbol) const {
  auto const& entries = impl_->atomCounts;
  auto const found = std::find_if(entries.begin(), entries.end(), EqualElementSymbol{symbol});
  return found == entries.end() ? 0.0 : found->second;
}

// A missing or zero b gives 0 instead of a division by zero. For C2H6 the ratio of H to C is 6 / 2
// = 3.
double CSumFormula::getRatio(std::string const& a, std::string const& b) const {
  double const denominator = getAtomCount(b);
  return denominator == 0.0 ? 0.0 : getAtomCount(a) / denominator;
}

double CSumFormula::getTotalAtomCount() const {
  auto const& entries = impl_->atomCounts;
  return std::accumulate(entries.begin(), entries.end(), 0.0, [](double sum, SymbolCount const& e) { return sum + e.second; });
}

std::size_t CSumFormula::getElementCount() const { return impl_->atomCounts.size(); }

bool CSumFormula::hasDefinedChargeState() const { return impl_->chargeState != undefinedChargeState; }

std::int32_t CSumFormula::getChargeState() const { return impl_->chargeState; }

void CSumFormula::setChargeState(std::int32_t charge) {
  impl_->chargeState = charge;
  impl_->formulaText.clear();
}

CSumFormula& CSumFormula::operator+=(CSumFormula const& other) {
  // Copy first: the other formula may share this one's entries.
  SymbolCountList const added = other.impl_->atomCounts;
  std::int32_t const otherCharge = other.impl_->chargeState;
  auto& entries = impl_->atomCounts;
  // Only the entries present at the start are searched. A symbol new to this formula is appended
  // once per entry in `added`, so repeats there stay separate entries.
  auto const ownCount = static_cast<std::ptrdiff_t>(entries.size());
  for (auto const& entry : added) {
    // Taken anew in each round, since push_back may move the entries and invalidate iterators.
    auto const ownEnd = entries.begin() + ownCount;
    auto const found = std::find_if(entries.begin(), ownEnd, EqualElementSymbol{entry.first});
    if (found != ownEnd) {
      found->second += entry.second;
    } else {
      entries.push_back(entry);
    }
  }
  impl_->chargeState = addCharges(impl_->chargeState, otherCharge);
  impl_->sortHill();
  impl_->formulaText.clear();
  return *this;
}

// All or nothing: the subtraction runs on a copy, and a symbol that is missing or too scarce ends
// it with the formula and its charge unchanged. C2H6 minus H6 leaves C 2 and H 0, because a count
// that reaches zero is kept; C2H6 minus H7 changes nothing.
CSumFormula& CSumFormula::operator-=(CSumFormula const& other) {
  SymbolCountList remaining = impl_->atomCounts;
  auto const& removed = other.impl_->atomCounts;
  if (removed.size() > remaining.size()) return *this;
  for (auto const& entry : removed) {
    auto const found = std::find_if(remaining.begin(), remaining.end(), EqualElementSymbol{entry.first});
    // The negated >= also ends the subtraction when either count is NaN, which a plain < would let
    // through.
    if (found == remaining.end() || !(found->second >= entry.second)) return *this;
    found->second -= entry.second;
  }
  impl_->chargeState = subtractCharges(impl_->chargeState, other.impl_->chargeState);
  impl_->firstPassResult = remaining;
  impl_->atomCounts = std::move(remaining);
  impl_->formulaText.clear();
  return *this;
}

CSumFormula& CSumFormula::operator*=(double factor) {
  for (auto& entry : impl_->atomCounts) entry.second *= factor;
  for (auto& entry : impl_->firstPassResult) entry.second *= factor;
  // The undefined charge is a marker, not a number, and must not be scaled. A charge of 3 times
  // 0.5 is 1.5 and truncates to 1.
  if (impl_->chargeState != undefinedChargeState) {
    impl_->chargeState = detail::chargeFromValue(static_cast<double>(impl_->chargeState) * factor);
  }
  impl_->formulaText.clear();
  return *this;
}

// Charges play no part, and formulas with equal counts are both superset and subset of each other.
bool CSumFormula::isSuperSet(CSumFormula const& other) const { return contains(impl_->atomCounts, other.impl_->atomCounts); }

bool CSumFormula::isSubSet(CSumFormula const& other) const { return contains(other.impl_->atomCounts, impl_->atomCounts); }

}  // namespace qarn::sumformula
