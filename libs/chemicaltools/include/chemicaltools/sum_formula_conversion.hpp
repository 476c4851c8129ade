#pragma once

#include <chemicaltools/atom_composition.hpp>
#include <chemicaltools/perio_tab.hpp>

#include <sumformulaparser/sum_formula.hpp>
#include <sumformulaparser/sum_formula_types.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm {

/// Stateless conversions between formula texts, (symbol, count) lists, building-block lists and
/// atom compositions, arithmetic on compositions, and their Hill-ordered text forms.
///
/// Symbols become elements by exact lookup in an element table. A symbol the table lacks is taken
/// for a user element definition (`Element::CreateUserDefinedElement`; its exceptions leave the
/// conversion). A symbol beginning "[" is a bracketed sub-formula: its text without the first and
/// the last character is converted as a formula text and merged into the result after the directly
/// named elements, times the pair's count. An empty symbol contributes nothing. Text that the
/// formula parser rejects contributes an empty composition; nothing is logged.
///
/// Threads: `toAtomComposition` only reads the table and may run beside anything. `ECToAC` and
/// `ParseFormula` enter the user-defined elements they create into the table they are given, each
/// symbol once under the table's exclusive lock (threads racing for one symbol all receive the
/// element entered first), so they may run beside lookups and conversions on that table too.
class SumFormulaConversion {
public:
  using ConstElementPtr = boost::shared_ptr<const Element>;

  // --- to atom compositions --------------------------------------------------------------------
  /// The pairs as a new composition against a table that is only read: one entry per directly
  /// named element in input order (count unchanged, nothing merged), then the atoms of the
  /// sub-formulas merged in. Every unknown symbol yields a new element object that is not entered
  /// in the table.
  static AtomComposition_t toAtomComposition(ElementComposition_t const& pairs, PerioTab const& table);
  /// The above on the formula's `getAtomCounts`.
  static AtomComposition_t toAtomComposition(sumformula::CSumFormula const& formula, PerioTab const& table);
  /// Parses `text` as a chemical formula (MIXEDMODE), then as above.
  static AtomComposition_t toAtomComposition(std::string const& text, PerioTab const& table);

  /// Parses `text` with grammar `type` and converts its pairs into `target` with `ECToAC`.
  static void ParseFormula(AtomComposition_t& target, boost::shared_ptr<PerioTab> const& table,
                           std::string const& text, sumformula::SYMBOLTYPE type);
  /// The above into a new composition against the process-wide table.
  static boost::shared_ptr<AtomComposition_t> ParseFormula(std::string const& text, sumformula::SYMBOLTYPE type);
  /// Empties `target`, then converts as `toAtomComposition` does, except that an element created
  /// for an unknown symbol is entered in `table` (an element another thread entered first under
  /// that symbol is used instead), so later lookups find that one object; sub-formulas go through
  /// `ParseFormula` (MIXEDMODE) with the same table. `std::invalid_argument` for an empty table
  /// pointer. After an exception `target` is left partly filled.
  static void ECToAC(AtomComposition_t& target, boost::shared_ptr<PerioTab> const& table,
                     ElementComposition_t const& pairs);
  /// Replaces `target` by (symbol, count) of every entry, in order.
  static void ACToEC(AtomComposition_t const& composition, ElementComposition_t& target);

  // --- building blocks ---------------------------------------------------------------------------
  /// Adds every block's entries times its multiplicity to `target` (not emptied): an element
  /// already in `target` (first entry holding that object) gets count x multiplicity added, others
  /// are appended. Blocks without a composition contribute nothing.
  static void mergeAtomCompositions(BuildingBlocksComposition_t const& blocks, AtomComposition_t& target);
  /// Empties `target`, then merges the by-value blocks as `mergeAtomCompositions` does.
  static void BBLToAC(AtomComposition_t& target, BuildingBlocksList_t const& blocks);
  /// Appends a shared copy of every block's composition with its multiplicity (target not emptied).
  static void BuildingBlocksListToBuildingBlocksComposition(BuildingBlocksList_t const& list,
                                                            BuildingBlocksComposition_t& target);
  /// The composition of a molecule given as elements with counts and building blocks with counts:
  /// the elements first (zero counts included), merged with the atoms of the blocks times their
  /// counts (blocks and block counts read side by side until either ends). Element counts that do
  /// not match the elements in number leave `target` empty, without an error.
  static void AtomAndBBDataToAC(std::vector<BuildingBlocksData> const& blocks,
                                std::vector<ConstElementPtr> const& elements,
                                std::vector<std::uint64_t> const& elementCounts,
                                std::vector<std::uint64_t> const& blockCounts, AtomComposition_t& target);

  // --- arithmetic --------------------------------------------------------------------------------
  /// A copy of `a` (duplicates included) with every entry of `b` added to, or with `subtract`
  /// subtracted from, the first entry of the same element; absent elements are appended (negated
  /// when subtracting). Entries reaching 0 stay.
  static AtomComposition_t AddAtomCompositions(AtomComposition_t const& a, AtomComposition_t const& b,
                                               bool subtract);
  /// Every count times `factor`, not rounded.
  static void MultiplyAtomNumbers(AtomComposition_t& composition, double factor);
  /// Every count to floor(count + 0.5): 2.5 -> 3, -2.5 -> -2, 2.49 -> 2.
  static void RoundAtomNumbers(AtomComposition_t& composition);
  /// The first entry holding exactly that element object, or the end.
  static AtomComposition_t::iterator findElement(AtomComposition_t& composition, ConstElementPtr const& element);
  static AtomComposition_t::const_iterator findElement(AtomComposition_t const& composition,
                                                       ConstElementPtr const& element);

  // --- text --------------------------------------------------------------------------------------
  /// A sorted copy (Hill order) written as symbol, [blank], count, [blank]: the count is left out
  /// when it is 1 and `showUnitCounts` is not set, and written like a standard stream writes a
  /// double (six significant digits); with `withBlanks` a blank follows each symbol and, except
  /// for the last entry of the sorted copy, each entry. Zero-count entries write nothing:
  /// glucose is "C6H12O6" or "C 6 H 12 O 6", methanol with blanks "C  H 4 O ".
  /// `std::invalid_argument` for an entry without an element.
  static std::string GetFormula(AtomComposition_t const& composition, bool showUnitCounts, bool withBlanks);
  /// Per block, in order: "[" + its `GetFormula` + "]" + the multiplicity with six decimals + " ",
  /// as in "[C6H12O6]2.000000 ". A block without a composition writes "[]".
  static std::string GetFormula(BuildingBlocksComposition_t const& blocks, bool showUnitCounts, bool withBlanks);
  /// Replaces `text` by the molecule's text: the blocks with a non-zero count as "(name)count", the
  /// elements with a non-zero count as symbol and count (given order, a count of 1 written), parts
  /// separated by blanks, block part first when `buildingBlocksFirst`: "(Gly)2 C1 H2". The second
  /// part is joined with a blank whenever it is not empty, even after an empty first part (" C5").
  /// Each pair of sequences is read side by side until either ends. `std::invalid_argument` for an
  /// element with a non-zero count that is empty.
  static void GetFormulaForAtomAndBBData(std::vector<BuildingBlocksData> const& blocks,
                                         std::vector<ConstElementPtr> const& elements,
                                         std::vector<std::uint64_t> const& elementCounts,
                                         std::vector<std::uint64_t> const& blockCounts, std::string& text,
                                         bool buildingBlocksFirst);
};

}  // namespace qarn::algorithm
