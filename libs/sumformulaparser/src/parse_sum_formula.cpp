/*
 * Turns formula text into a list of symbols and counts by handing each parse to Impl, and writes
 * such a list back as text. The constructors leave the list empty for malformed text, while parse
 * reports failure through its result and keeps the list it had.
 */
#include <sumformulaparser/parse_sum_formula.hpp>

#include "count_text.hpp"
#include "parse_sum_formula_impl.hpp"

namespace qarn::sumformula {

CParseSumFormula::CParseSumFormula(std::string const& text) : atomCounts(Impl::Parse(text, MIXEDMODE)) {}

CParseSumFormula::CParseSumFormula(std::string const& text, SYMBOLTYPE type) : atomCounts(Impl::Parse(text, type)) {}

bool CParseSumFormula::parse(std::string const& text) { return Impl::TryParse(text, MIXEDMODE, atomCounts); }

std::string CParseSumFormula::getFormula() const {
  std::string formula;
  for (auto const& [symbol, count] : atomCounts) {
    formula += symbol;
    detail::appendShortCount(formula, count);
  }
  return formula;
}

// Parentheses are only counted, so ")(" passes, whereas square brackets may neither nest nor close
// before they open. A "[" left open passes too.
bool CParseSumFormula::wellFormed(std::string const& text) {
  if (text.find_first_of("[]") != std::string::npos) {
    int depth = 0;
    for (char c : text) {
      if (c == '[') {
        if (++depth > 1) return false;
      } else if (c == ']') {
        if (--depth < 0) return false;
      }
    }
  }
  std::size_t opening = 0;
  std::size_t closing = 0;
  for (char c : text) {
    if (c == '(') ++opening;
    if (c == ')') ++closing;
  }
  return opening == closing;
}

SymbolCountList compress(std::string const& text, SYMBOLTYPE type) {
  // A parse already merges equal symbols and orders them by byte order.
  return CParseSumFormula::Impl::Parse(text, type);
}

}  // namespace qarn::sumformula
