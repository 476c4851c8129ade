/*
 * Builds the component list of one definition text in the constructor, choosing by the brackets in
 * the text which of two parsers reads it.
 */
#include <sumformulaparser/element_definition_parser.hpp>

#include <sumformulaparser/definition_predicates.hpp>
#include <sumformulaparser/isotope_composition_parser.hpp>
#include <sumformulaparser/mixture_definition_parser.hpp>

namespace qarn::sumformula {

CElementDefinitionParser::CElementDefinitionParser(std::string const& definition) : definition_(definition) {
  parse();
}

bool CElementDefinitionParser::parse() {
  components_.clear();
  if (isMixtureDefinition(definition_) || !isIsotopeComposition(definition_)) {
    components_ = CMixtureDefinitionParser(definition_).components();
  } else {
    // One record, whether or not the composition parser could read anything.
    components_.push_back(CIsotopeCompositionParser(definition_).component());
  }
  // False only when the mixture parser gives no component; the other branch has just added one.
  return !components_.empty();
}

}  // namespace qarn::sumformula
