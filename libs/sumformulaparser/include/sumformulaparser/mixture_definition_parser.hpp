#pragma once

#include <sumformulaparser/component_definition.hpp>

#include <string>
#include <vector>

namespace qarn::sumformula {

/// Reads a mixture "name<c+c+...>" into component records: "0.3C" is an element with its fraction
/// (kind 1), "0.5C{12,1;13,1}" or "C{12,1;13,1}" an isotope composition with its fraction (kind 2,
/// fraction 1.0 when none is written). Mixtures do not nest: the inner text ends at the first ">".
///
/// Lenient: nothing is thrown or logged and fractions are neither checked nor normalised. A piece
/// that does not begin with a number gives an element component with fraction 0 and an empty
/// symbol; the consumer decides what is invalid.
class CMixtureDefinitionParser {
 public:
  /// Keeps the text and parses it at once.
  explicit CMixtureDefinitionParser(std::string const& definition);

  /// Replaces the component list by the components of the kept text; true when it is not empty.
  bool parse();

  /// Splits an inner text at "+" into pieces without their leading blanks, empty pieces dropped;
  /// `pieces` is replaced. True when at least one piece was found.
  bool getComponents(std::string const& inner, std::vector<std::string>& pieces) const;

  /// Appends one record per piece (pieces holding ">" are skipped); true when the component list
  /// is not empty.
  bool parseComponents(std::vector<std::string> const& pieces);

  std::string const& definition() const { return definition_; }
  std::vector<ComponentDefinition> const& components() const { return components_; }

 private:
  std::string definition_;
  std::vector<ComponentDefinition> components_;
};

}  // namespace qarn::sumformula
