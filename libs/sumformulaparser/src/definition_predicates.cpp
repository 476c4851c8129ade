/*
 * Classifies definition texts by the closing bracket alone: '>' marks a mixture, '}' an isotope
 * composition, a text may be both, and one with neither, even an empty one, is simple.
 */
#include <sumformulaparser/definition_predicates.hpp>

namespace qarn::sumformula {

bool isMixtureDefinition(std::string const& text) { return text.find('>') != std::string::npos; }

bool isIsotopeComposition(std::string const& text) { return text.find('}') != std::string::npos; }

bool isComplexDefinition(std::string const& text) { return isMixtureDefinition(text) && isIsotopeComposition(text); }

bool isSimpleElement(std::string const& text) { return !isMixtureDefinition(text) && !isIsotopeComposition(text); }

}  // namespace qarn::sumformula
