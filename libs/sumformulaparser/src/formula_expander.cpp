/*
 * Replaces variables, explicit codes and bracketed blocks in a (symbol, count) list by their
 * building-block texts. expand() without argument walks atomCounts in place: such a pair is looked
 * up through expand(text), then multiply() works the count into the new text and sets it to 1. The
 * building-block table has to be filled before that call, as the constructor takes only the
 * counts. getSumFormula() then writes the list as one formula text.
 */
#include <sumformulaparser/formula_expander.hpp>

#include <sumformulaparser/parse_sum_formula.hpp>

#include "count_text.hpp"

#include <algorithm>
#include <cmath>

namespace qarn::sumformula {

namespace {

/// Appends one pair in a form the chemical-formula grammar reads back to the same pair. The grammar
/// has no rule for the symbol "#z", so a charge is written as a group of the unit charge.
void appendPair(std::string& out, std::string const& symbol, double count, bool grouped) {
  // Numbers in the grammar have no sign, so it moves into the unit charge: a count of -2 gives
  // "(^1-)2".
  if (symbol == chargeSymbol && !std::isnan(count)) {
    out += std::signbit(count) ? "(^1-)" : "(^1+)";
    detail::appendPlainCount(out, std::fabs(count));
    return;
  }
  if (grouped) out += '(';
  out += symbol;
  if (grouped) out += ')';
  detail::appendPlainCount(out, count);
}

}  // namespace

CFormulaExpander::CFormulaExpander(SymbolCountList const& counts) : atomCounts(counts) {}

CFormulaExpander::~CFormulaExpander() = default;

bool CFormulaExpander::isVariable(std::string const& text) const {
  return !text.empty() && text.front() == '_' && text.back() == ';';
}

bool CFormulaExpander::isExplicitSingleLetterCode(std::string const& text) const {
  return text.size() == 2 && text.front() == ':';
}

bool CFormulaExpander::containsSquareBrackets(std::string const& text) const {
  return text.find_first_of("[]") != std::string::npos;
}

bool CFormulaExpander::isWellFormed(std::string const& text) const {
  long depth = 0;
  for (char c : text) {
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      // A "]" before its "[" fails at once; "][" would otherwise end at depth 0 and pass.
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

std::string CFormulaExpander::replaceBuildingBlock(std::string name) const {
  auto const found = std::find_if(buildingBlocks.begin(), buildingBlocks.end(), FindBuildingBlock{name});
  return found == buildingBlocks.end() ? name : found->second;
}

std::string CFormulaExpander::convertBuildingBlock(std::string const& text) {
  if (text.size() <= 1 || text.front() != '[' || text.back() != ']') return text;
  std::string inside = text;
  // With the outer pair blanked, only inner brackets are left for the nested expander, so each
  // level of the recursion works one level further in.
  inside.front() = ' ';
  inside.back() = ' ';

  CFormulaExpander nested(compress(inside, MIXEDMODE));
  nested.buildingBlocks = buildingBlocks;
  nested.expand();

  std::string converted;
  for (auto const& [symbol, count] : compress(nested.getSumFormula(), MIXEDMODE)) {
    converted += symbol;
    converted += ' ';
    detail::appendPlainCount(converted, count);
  }
  return converted;
}

std::string CFormulaExpander::expand(std::string const& text) {
  if (!isWellFormed(text)) return text;
  std::string key;
  bool brackets = false;
  if (isVariable(text)) {
    key = text.substr(1, text.size() - 2);
  } else if (isExplicitSingleLetterCode(text)) {
    key = text.substr(1, 1);
  } else if (containsSquareBrackets(text)) {
    key = convertBuildingBlock(text);
    brackets = true;
  }
  std::string replacement = replaceBuildingBlock(key);
  if (brackets) return "[" + replacement + "]";
  // An unknown name returns the text with its markers, so "_Foo;" stays a variable instead of
  // becoming "Foo".
  return replacement == key ? text : replacement;
}

bool CFormulaExpander::expand() {
  for (auto& pair : atomCounts) {
    if (isVariable(pair.first) || containsSquareBrackets(pair.first) || isExplicitSingleLetterCode(pair.first)) {
      pair.first = expand(pair.first);
      multiply(pair);
    }
  }
  return true;
}

void CFormulaExpander::multiply(SymbolCount& pair) {
  if (pair.second == 1.0) return;
  std::string multiplied;
  // For a pair ("CH3", 2) whose text parses to C 1 and H 3, this builds "C2H6"; the count then
  // becomes 1 so that the factor is not applied a second time.
  for (auto const& [symbol, count] : CParseSumFormula(pair.first, MIXEDMODE).atomCounts) {
    appendPair(multiplied, symbol, count * pair.second, false);
  }
  pair.first = std::move(multiplied);
  pair.second = 1.0;
}

std::string CFormulaExpander::getSumFormula() const {
  std::string formula;
  for (auto const& [symbol, count] : atomCounts) appendPair(formula, symbol, count, true);
  return formula;
}

}  // namespace qarn::sumformula
