#include <sumformulaparser/isotope_composition_parser.hpp>

#include "c_numbers.hpp"

#include <utility>

namespace qarn::sumformula {

CIsotopeCompositionParser::CIsotopeCompositionParser(std::string const& definition) : definition_(definition) {
  parse();
}

bool CIsotopeCompositionParser::parse() {
  std::string const& text = definition_;
  std::size_t const open = text.find('{');
  std::size_t const close = text.find('}');
  if (open == std::string::npos || close == std::string::npos) return false;

  component_.symbol = text.substr(0, open);
  component_.kind = ComponentDefinition::kindIsotopeComposition;
  component_.isotopes.clear();

  // A "}" before the "{" does not end the list: it then runs to the end of the text.
  std::size_t const listEnd = close > open ? close : text.size();
  std::string const list = text.substr(open + 1, listEnd - open - 1);

  double sum = 0.0;
  std::size_t pieceBegin = 0;
  while (pieceBegin <= list.size()) {
    std::size_t pieceEnd = list.find(';', pieceBegin);
    if (pieceEnd == std::string::npos) pieceEnd = list.size();
    std::string const piece = list.substr(pieceBegin, pieceEnd - pieceBegin);
    pieceBegin = pieceEnd + 1;
    std::size_t const comma = piece.find(',');
    if (comma == std::string::npos) continue;  // empty pieces and pieces without "," say nothing
    Isotope isotope;
    // strtol's long is stored in 32 bits as the record has always held it (modulo 2^32).
    isotope.nominalMass = static_cast<std::uint32_t>(detail::cStrtol(piece.substr(0, comma)));
    isotope.abundance = detail::cStrtod(piece.substr(comma + 1));
    sum += isotope.abundance;
    component_.isotopes.push_back(isotope);
  }
  // A zero sum gives NaN abundances on purpose: the consumer rejects them.
  for (Isotope& isotope : component_.isotopes) isotope.abundance /= sum;
  return !component_.isotopes.empty();
}

}  // namespace qarn::sumformula
