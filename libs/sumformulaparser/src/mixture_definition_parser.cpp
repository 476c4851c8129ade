#include <sumformulaparser/mixture_definition_parser.hpp>

#include <sumformulaparser/isotope_composition_parser.hpp>

#include "c_numbers.hpp"

namespace qarn::sumformula {

CMixtureDefinitionParser::CMixtureDefinitionParser(std::string const& definition) : definition_(definition) {
  parse();
}

bool CMixtureDefinitionParser::parse() {
  components_.clear();
  std::string const& text = definition_;
  std::size_t const open = text.find('<');
  std::size_t const close = text.find('>');
  if (open == std::string::npos || close == std::string::npos) return false;
  // A ">" before the "<" does not end the inner text: it then runs to the end of the text.
  std::size_t const innerEnd = close > open ? close : text.size();
  std::vector<std::string> pieces;
  getComponents(text.substr(open + 1, innerEnd - open - 1), pieces);
  return parseComponents(pieces);
}

bool CMixtureDefinitionParser::getComponents(std::string const& inner, std::vector<std::string>& pieces) const {
  pieces.clear();
  std::size_t begin = 0;
  while (begin <= inner.size()) {
    std::size_t end = inner.find('+', begin);
    if (end == std::string::npos) end = inner.size();
    std::size_t const first = inner.find_first_not_of(' ', begin);
    if (first != std::string::npos && first < end) pieces.push_back(inner.substr(first, end - first));
    begin = end + 1;
  }
  return !pieces.empty();
}

bool CMixtureDefinitionParser::parseComponents(std::vector<std::string> const& pieces) {
  for (std::string const& piece : pieces) {
    bool const hasClose = piece.find('>') != std::string::npos;
    bool const hasBrace = piece.find('}') != std::string::npos;
    if (hasClose) continue;  // only when a ">" stood before the first "<"
    if (!hasBrace) {
      ComponentDefinition component;
      component.kind = ComponentDefinition::kindElement;
      // Without a leading number the fraction is 0 and the symbol stays empty.
      detail::readNumberAndWord(piece, component.fraction, component.symbol);
      components_.push_back(std::move(component));
      continue;
    }
    double fraction = 1.0;
    std::string word;
    std::string compositionText = piece;
    if (detail::readNumberAndWord(piece, fraction, word)) {
      // Only one word follows the number: blanks inside the braces cut the composition short.
      if (!word.empty()) compositionText = word;
    } else {
      fraction = 1.0;
    }
    ComponentDefinition component = CIsotopeCompositionParser(compositionText).component();
    component.fraction = fraction;
    components_.push_back(std::move(component));
  }
  return !components_.empty();
}

}  // namespace qarn::sumformula
