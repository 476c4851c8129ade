#pragma once

#include <sumformulaparser/sum_formula_types.hpp>

#include <boost/regex.hpp>

#include <string>

namespace qarn::sumformula::detail {

/// The three grammars of formula texts, as regular-expression texts (Perl syntax) and compiled.
///
/// Capture groups, numbered by opening parenthesis:
///   all three:        1 "(";  2 ")" with 3 the parenthesis and 4 the number;
///                     5 "[";  6 "]" with 7 the bracket and 8 the number;
///   MIXEDMODE:        9 element (10 isotope mass, 11 symbol with marker, 12 number);
///                     13 variable (14 text, 15 number); 16 explicit code (17 ":X", 18 number);
///                     19 mixture (20 "<...>", 21 number);
///                     22 isotope composition or bare number (23 "{...}", 24 number);
///                     25 charge (26 the charge text);
///   SINGLELETTERCODE: 9 letter (10 the letter, 11 number); 12 charge (13 the charge text);
///   VARIABLESONLY:    9 variable (10 the variable, 11 number); 12 charge (13 the charge text).
struct Grammar {
  std::string defMIXEDMODE;
  std::string defSINGLELETTERCODE;
  std::string defVARIABLESONLY;
  boost::regex expMIXEDMODE;
  boost::regex expSINGLELETTERCODE;
  boost::regex expVARIABLESONLY;

  /// The compiled grammar of `type`, or null for a type other than 1 to 3.
  boost::regex const* forType(SYMBOLTYPE type) const;
};

/// The process-wide grammar, compiled once on first use and read-only afterwards.
Grammar const& grammar();

}  // namespace qarn::sumformula::detail
