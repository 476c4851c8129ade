#pragma once

#include <sumformulaparser/parse_sum_formula.hpp>

#include <boost/regex_fwd.hpp>

#include <string>
#include <vector>

namespace qarn::sumformula {

/// The steps of one parse. Every step works on the caller's token list only, so parsing is
/// re-entrant.
struct CParseSumFormula::Impl {
  using Iterator = SymbolCountList::iterator;

  /// Well-formedness check, tokenising, group expansion and merging; an empty list for malformed
  /// text (including text the regular-expression engine gives up on).
  static SymbolCountList Parse(std::string const& text, SYMBOLTYPE type);

  /// As Parse; returns false (and leaves `result` alone) when the text is malformed.
  static bool TryParse(std::string const& text, SYMBOLTYPE type, SymbolCountList& result);

  /// Removes the blanks (character 32 only) and appends one token per grammar match to `tokens`.
  /// Returns false when the regular-expression engine gave up (its complexity or memory bound);
  /// the tokens appended so far are then meaningless.
  static bool Tokenize2(std::string const& text, SymbolCountList& tokens, SYMBOLTYPE type);

  /// Tokenise with the given compiled grammar and the callback of `type`.
  static bool Tokenize2(std::string const& text, SymbolCountList& tokens, SYMBOLTYPE type, boost::regex const& grammar);

  /// True when the token texts, blanks removed, spell the formula text, blanks removed.
  static bool CheckFormula(std::string const& text, std::vector<std::string> const& tokens);

  /// Expands groups over [first, last): every entry of a closed group is multiplied by the count of
  /// its ")" (inner groups first), the group bounds are emptied, bracket expressions are joined. A
  /// ")" at the outer level multiplies everything before it and ends the expansion: entries after
  /// it stay as they are. Iterative, and linear in the number of entries and groups.
  static void ExpandParenthesis(Iterator const& first, Iterator const& last);

  /// Joins the entries from the "[" entry `first` up to the next "]" (or `last`) into the single
  /// token "[...]" whose count is the "]" count (1 without a "]"). The joined entries are emptied.
  static void InflateSquareBracketsExpression(Iterator const& first, Iterator const& last);

  /// Removes entries with empty text, sums the counts of equal texts and sorts by byte order.
  static void Compress(SymbolCountList& list);
};

}  // namespace qarn::sumformula
