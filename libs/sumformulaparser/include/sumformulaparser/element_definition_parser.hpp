#pragma once

#include <sumformulaparser/component_definition.hpp>

#include <string>
#include <vector>

namespace qarn::sumformula {

/// Entry point for user element definitions: a mixture "name<...>" or an isotope composition
/// "name{...}" becomes its component records. It only splits and converts text; nothing is looked
/// up in an element table, nothing is thrown or logged.
///
/// Texts holding ">", and texts without "}", are read as mixtures (so a plain symbol such as "Fe"
/// gives no component); a text with "}" and no ">" gives exactly one record, that of the isotope
/// composition parser, even when that parser read nothing.
class CElementDefinitionParser {
 public:
  /// Keeps the text and parses it at once.
  explicit CElementDefinitionParser(std::string const& definition);

  /// Replaces the component list by the components of the kept text; true when it is not empty.
  bool parse();

  std::string const& definition() const { return definition_; }
  std::vector<ComponentDefinition> const& components() const { return components_; }

 private:
  std::string definition_;
  std::vector<ComponentDefinition> components_;
};

}  // namespace qarn::sumformula
