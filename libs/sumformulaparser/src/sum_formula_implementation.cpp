/*
 * Builds the data behind a formula and renders it as text. Text goes through update, which parses
 * it, expands building blocks where needed and moves the charge out of the entries; ready entries
 * skip these steps and are only sorted. formulaText has two roles in turn: it is the parser's
 * input during update, and once cleared it is the cache that render fills.
 */
#include "sum_formula_implementation.hpp"

#include <sumformulaparser/formula_expander.hpp>
#include <sumformulaparser/hill_sorter_compare.hpp>
#include <sumformulaparser/parse_sum_formula.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qarn::sumformula {

namespace detail {

std::int32_t chargeFromValue(double value) {
  if (std::isnan(value)) return undefinedChargeState;
  double const truncated = std::trunc(value);
  // The range is checked before the cast because converting a double outside the 32-bit range is
  // undefined behaviour; infinities are caught here as well. 2.9 gives 2 and -2.9 gives -2.
  if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(truncated);
}

}  // namespace detail

CSumFormula::CSumFormulaImplementation::CSumFormulaImplementation(std::string const& text,
                                                                  BuildingBlockList const& buildingBlocks,
                                                                  SYMBOLTYPE type)
    : formulaText(text), symbolType(type), buildingBlockList(buildingBlocks) {
  update();
  sortHill();
  formulaText.clear();
}

// update does not run here, so firstPassResult stays empty and a charge entry among the counts
// remains an ordinary entry.
CSumFormula::CSumFormulaImplementation::CSumFormulaImplementation(SymbolCountList counts,
                                                                  BuildingBlockList const& buildingBlocks,
                                                                  SYMBOLTYPE type)
    : symbolType(type), atomCounts(std::move(counts)), buildingBlockList(buildingBlocks), isExpanded(true) {
  sortHill();
}

CSumFormula::CSumFormulaImplementation::~CSumFormulaImplementation() = default;

// The order matters: compress fills the entries that expand reads, and expand parses its own
// result anew, charge included, so the charge can be taken out only afterwards.
void CSumFormula::CSumFormulaImplementation::update() {
  compress();
  expand();
  retrieveChargeState();
  symbolType = MIXEDMODE;
}

void CSumFormula::CSumFormulaImplementation::compress() {
  // The parser already merges equal symbols and orders them by byte order.
  atomCounts = CParseSumFormula(formulaText, symbolType).atomCounts;
  firstPassResult = atomCounts;
}

void CSumFormula::CSumFormulaImplementation::expand() {
  if (isExpanded) return;
  // In MIXEDMODE, text without building-block marks needs no expansion; the other types go on
  // whenever there are blocks.
  if (symbolType == MIXEDMODE && !containsVariables() && !containsSingleLetterCode()) return;
  if (buildingBlockList.empty()) return;
  CFormulaExpander expander(atomCounts);
  expander.buildingBlocks = buildingBlockList;
  expander.expand();
  // The expander writes a charge in a form the grammar reads back, so it survives the expansion.
  formulaText = expander.getSumFormula();
  atomCounts = sumformula::compress(formulaText, MIXEDMODE);
  isExpanded = true;
}

void CSumFormula::CSumFormulaImplementation::retrieveChargeState() {
  auto const isCharge = [](SymbolCount const& e) { return e.first == chargeSymbol; };
  for (auto const& entry : atomCounts) {
    if (isCharge(entry)) chargeState = detail::chargeFromValue(entry.second);
  }
  atomCounts.erase(std::remove_if(atomCounts.begin(), atomCounts.end(), isCharge), atomCounts.end());
}

void CSumFormula::CSumFormulaImplementation::sortHill() {
  std::sort(atomCounts.begin(), atomCounts.end(), HillSorterCompare());
}

std::string const& CSumFormula::CSumFormulaImplementation::render() {
  // Without entries the text stays empty even when a charge is set.
  if (formulaText.empty() && !atomCounts.empty()) {
    formulaText = HillSortedString(atomCounts);
    if (chargeState != undefinedChargeState) {
      // Widened first, because the smallest 32-bit charge has no positive counterpart in 32 bits.
      // A charge of -2 is written "^2-" and 0 is written "^0+".
      long long const charge = chargeState;
      formulaText += '^';
      formulaText += std::to_string(charge < 0 ? -charge : charge);
      formulaText += charge >= 0 ? '+' : '-';
    }
  }
  return formulaText;
}

bool CSumFormula::CSumFormulaImplementation::containsSingleLetterCode() const {
  return formulaText.find(':') != std::string::npos;
}

bool CSumFormula::CSumFormulaImplementation::containsVariables() const {
  return formulaText.find('_') != std::string::npos && formulaText.find(';') != std::string::npos;
}

}  // namespace qarn::sumformula
