#pragma once

#include <string>
#include <vector>

namespace qarn::algorithm::chemicaltools_detail {

/// Stateless helpers for element symbols and simple formula texts: character classes, the symbol
/// check, a blank-separated token form, (symbol, count) splitting and the expansion of round-bracket
/// groups with multipliers (C2(OH)2 becomes C2O2H2).
///
/// Kind codes, one per character: 1 formula text, 2 "(", 4 ")", 8 a multiplier character (a digit
/// or "." directly after ")" or after another multiplier character). Only round brackets count.
class ParsingTools {
public:
  static constexpr int kText = 1;
  static constexpr int kOpen = 2;
  static constexpr int kClose = 4;
  static constexpr int kMultiplier = 8;

  ParsingTools() = default;
  virtual ~ParsingTools() = default;

  // --- character classes -----------------------------------------------------------------------
  bool IsLowerCase(char c) const { return c >= 'a' && c <= 'z'; }
  bool IsUpperCase(char c) const { return c >= 'A' && c <= 'Z'; }
  /// Digits, the point and the comma.
  bool IsNumericCharacter(char c) const { return (c >= '0' && c <= '9') || c == '.' || c == ','; }
  /// One of # ' * @ `.
  bool IsModifierSymbol(char c) const { return c == '#' || c == '\'' || c == '*' || c == '@' || c == '`'; }
  /// The isotope marker "^".
  bool IsIsotopeSpecifier(char c) const { return c == '^'; }

  // --- texts -----------------------------------------------------------------------------------
  /// C, Na, ^13C, ^40Ca and C* are well formed; C2, 13C, ^C, ^^13C and C*' are not.
  bool IsWellFormedSymbol(std::string symbol) const;
  /// Removes every space (byte 32); other white space stays.
  void DeleteBlanks(std::string const& in, std::string& out) const;
  /// Blank-separated symbol/count form with implicit counts of 1: C6H12O6 gives "C 6 H 12 O 6",
  /// NaCl gives "Na 1 Cl 1", ^13CH4 gives "^13C 1 H 4".
  void InsertBlanks(std::string const& in, std::string& out) const;
  /// Splits a flat formula into symbols and summed counts (first occurrence order). False when a
  /// count is not a non-negative number; what was read before stays in the outputs. Symbol tokens
  /// have no length limit.
  bool ParseSimpleFormula(std::string const& formula, std::vector<std::string>& symbols,
                          std::vector<double>& counts) const;
  /// Expands round-bracket groups of `in` (without spaces) into `out`. False for an empty input
  /// (out unchanged), for text without brackets and for unbalanced brackets.
  bool ParseBrackets(std::string const& in, std::string& out) const;
  /// Expands the bracket groups of `formula` in place; false (formula unchanged) when its brackets
  /// are unbalanced or it has none.
  bool expandParenthesis(std::string& formula) const;
  /// Expands one piece that begins with its opening bracket.
  void processSubFormula(std::string& piece) const;
  void processSubFormula(std::vector<std::string>& pieces) const;
  std::string synthesisFormula(std::vector<std::string> const& pieces) const;

  // --- kind sequences --------------------------------------------------------------------------
  /// Appends one kind code per character of `text`.
  void createKindOf(std::vector<int>& kinds, std::string const& text) const;
  /// Appends the codes with only the outermost brackets and their multipliers kept.
  void createReducedKindOf(std::vector<int>& reduced, std::vector<int> const& kinds) const;
  /// Brackets never close more than they opened and balance at the end.
  bool wellFormed(std::vector<int> const& kinds) const;
  bool hasBrackets(std::vector<int> const& kinds) const;
  /// Appends i + 1 for each alternately found outermost "(" and ")", else 0.
  void identifyBorders(std::vector<int>& borders, std::vector<int> const& reduced) const;
  /// Appends the pieces of `formula` cut at its outermost brackets (C2(OH)2H(CH3) gives C2, (OH)2,
  /// H and (CH3)).
  void extractSubFormula(std::string const& formula, std::vector<std::string>& pieces,
                         std::vector<int> const& borders, std::vector<int> const& reduced) const;
  /// Display forms: "x", "(", ")", "n" per kind code; "0"/"1" per border.
  std::string out(std::vector<int> const& kinds) const;
  std::string out2(std::vector<int> const& borders) const;
};

}  // namespace qarn::algorithm::chemicaltools_detail
