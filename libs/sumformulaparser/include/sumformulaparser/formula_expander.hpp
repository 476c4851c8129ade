#pragma once

#include <sumformulaparser/sum_formula_types.hpp>

#include <string>

namespace qarn::sumformula {

/// Replaces building-block references in a token list by the formula texts of a caller's table:
/// variables "_Name;" and single-letter codes ":X" by the block of that name (matched exactly),
/// and the inside of bracket tokens "[...]" through a nested expander. A replaced text is multiplied
/// by the token's count, so the list can be written as one formula text (`getSumFormula`) and
/// parsed again. One level deep: references inside a replacement text stay as they are.
///
/// Use: construct from a token list, fill `buildingBlocks`, call `expand()`, read `atomCounts` or
/// `getSumFormula()`. Nothing is thrown or logged; a reference without a table entry stays.
class CFormulaExpander {
 public:
  explicit CFormulaExpander(SymbolCountList const& counts);
  ~CFormulaExpander();

  /// Not empty, begins with "_" and ends with ";".
  bool isVariable(std::string const& text) const;
  /// Exactly two characters, the first ":".
  bool isExplicitSingleLetterCode(std::string const& text) const;
  /// Holds "[" or "]".
  bool containsSquareBrackets(std::string const& text) const;
  /// Square brackets balanced (nesting allowed, never more closing than opening so far).
  bool isWellFormed(std::string const& text) const;

  /// Formula text of the first table entry named `name`; `name` itself when there is none.
  std::string replaceBuildingBlock(std::string name) const;

  /// Expands the inside of one bracket text "[...]" and returns it as "symbol count" pairs
  /// ("[C1H2]" gives "C 1H 2"); other texts are returned unchanged.
  std::string convertBuildingBlock(std::string const& text);

  /// Expands one token text: a variable or code becomes its block's formula text (unchanged when
  /// the table has no such block), a bracket text becomes "[" + its expanded inside + "]".
  std::string expand(std::string const& text);

  /// Expands every variable, code and bracket token of `atomCounts` and multiplies it by its
  /// count; other tokens stay. Returns true.
  bool expand();

  /// Folds the pair's count into its text: ("C6H12O6", 2) becomes ("C12H24O12", 1). A count of
  /// exactly 1 changes nothing; a text the parser rejects becomes ("", 1).
  void multiply(SymbolCount& pair);

  /// The list as one formula text: each pair as "(" symbol ")" count, [("C6H12O6",1), ("_X;",2)]
  /// giving "(C6H12O6)1(_X;)2". Counts are written in full, so that the text reads back to the same
  /// values; a charge pair ("#z", c) is written as the unit charge "^1+" (or "^1-") times |c|.
  std::string getSumFormula() const;

  /// The building-block table: (name, formula text) pairs. Empty after construction.
  BuildingBlockList buildingBlocks;
  /// The token list being expanded.
  SymbolCountList atomCounts;
};

/// Whether a table entry carries a given name.
struct FindBuildingBlock {
  std::string const& name;
  bool operator()(BuildingBlock const& entry) const { return entry.first == name; }
};

}  // namespace qarn::sumformula
