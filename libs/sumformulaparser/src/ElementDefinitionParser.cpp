/*
 * Splits a definition text into component records at construction, handing it either to the
 * mixture parser or to the isotope-composition parser.
 */
#include <sumformulaparser/ElementDefinitionParser.hpp>

#include <sumformulaparser/DefinitionPredicates.hpp>
#include <sumformulaparser/IsotopeCompositionParser.hpp>
#include <sumformulaparser/MixtureDefinitionParser.hpp>

namespace qarn::sumformula {

CElementDefinitionParser::CElementDefinitionParser(std::string const& definition) : definition_(definition) {
  parse();
}

bool CElementDefinitionParser::parse() {
  components_.clear();
  // A '>' wins over a '}', so a text that holds both goes whole to the mixture parser.
  if (isMixtureDefinition(definition_) || !isIsotopeComposition(definition_)) {
    components_ = CMixtureDefinitionParser(definition_).components();
  } else {
    // One record, whether or not the composition parser could read anything.
    components_.push_back(CIsotopeCompositionParser(definition_).component());
  }
  return !components_.empty();
}

}  // namespace qarn::sumformula
