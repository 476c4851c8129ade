#pragma once

#include <sumformulaparser/component_definition.hpp>

#include <string>

namespace qarn::sumformula {

/// Reads an isotope composition "name{A,x;A,x;...}" (A a nominal mass, x an abundance) into one
/// component record of kind 2 whose abundances are normalised to a sum of 1.
///
/// Lenient: nothing is thrown or logged. Text without "{" or "}" leaves the record as new (kind 0);
/// list pieces without "," are skipped; numbers are read as the C library's strtol / strtod read
/// them in the "C" locale (0 when there is none); a zero abundance sum makes every abundance NaN.
class CIsotopeCompositionParser {
 public:
  /// Keeps the text and parses it at once.
  explicit CIsotopeCompositionParser(std::string const& definition);

  /// Parses the kept text into the record (its isotopes replaced); true when at least one isotope
  /// was read. The fraction of the record is left as it was.
  bool parse();

  std::string const& definition() const { return definition_; }
  ComponentDefinition const& component() const { return component_; }

 private:
  std::string definition_;
  ComponentDefinition component_;
};

}  // namespace qarn::sumformula
