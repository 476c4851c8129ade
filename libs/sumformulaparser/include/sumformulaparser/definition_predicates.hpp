#pragma once

#include <string>

namespace qarn::sumformula {

/// The text holds ">" (a "<" is not required).
bool isMixtureDefinition(std::string const& text);
/// The text holds "}" (a "{" is not required).
bool isIsotopeComposition(std::string const& text);
/// Both a mixture definition and an isotope composition.
bool isComplexDefinition(std::string const& text);
/// Neither a mixture definition nor an isotope composition.
bool isSimpleElement(std::string const& text);

}  // namespace qarn::sumformula
