#pragma once

#include <sumformulaparser/sum_formula_types.hpp>

#include <string>

namespace qarn::sumformula {

/// Turns a formula text into a list of (symbol, count) pairs with a fixed regular-expression
/// grammar. It knows no chemistry: symbols are not looked up anywhere.
///
/// Parenthesised groups are multiplied out, square-bracket expressions become single tokens
/// ("[C6H12]2" gives ("[C6H12]", 2)), a charge becomes ("#z", signed charge), and equal symbols
/// are merged. The result holds every symbol once, no empty symbol, in ascending byte order.
///
/// The parser is lenient: malformed text gives an empty list, characters outside the grammar are
/// skipped, and nothing is thrown or logged (allocation failures excepted). Parsing is re-entrant.
class CParseSumFormula {
 public:
  /// Internal steps of a parse; defined inside the component.
  struct Impl;

  /// Parses `text` as a chemical formula (MIXEDMODE).
  explicit CParseSumFormula(std::string const& text);

  /// Parses `text` with the grammar `type`; a type other than 1 to 3 gives an empty list.
  CParseSumFormula(std::string const& text, SYMBOLTYPE type);

  /// Replaces `atomCounts` with the MIXEDMODE parse of `text` and returns true; returns false and
  /// changes nothing when the text is malformed.
  bool parse(std::string const& text);

  /// Every pair as its symbol followed by its count (six significant digits), no separator:
  /// "CH4" gives "C1H4".
  std::string getFormula() const;

  /// Bracket check: square brackets must not nest and a closing one must not come before its
  /// opening one (an opening one left open is accepted); there must be as many opening as closing
  /// parentheses, in any order.
  static bool wellFormed(std::string const& text);

  /// The parsed list.
  SymbolCountList atomCounts;
};

/// Parses `text` with the grammar `type` and returns the merged list in ascending byte order of
/// the symbols; empty for malformed text.
SymbolCountList compress(std::string const& text, SYMBOLTYPE type);

}  // namespace qarn::sumformula
