#pragma once

#include <sumformulaparser/i_sum_formula.hpp>
#include <sumformulaparser/sum_formula_types.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qarn::sumformula {

/// Charge state that means "no charge given".
inline constexpr std::int32_t undefinedChargeState = -128;

/// A sum formula: (symbol, count) entries in Hill order, an optional charge state and a
/// building-block table, with a cached text form, arithmetic, comparisons and subset tests.
///
/// Built from text, a formula is parsed, merged, expanded when it names building blocks (variables
/// or single-letter codes, with a non-empty table) and its charge is taken out of the entries. Text
/// the parser rejects gives an empty formula; nothing is thrown or logged.
///
/// The data live in an implementation object held by a shared pointer. The flag constructor and
/// `recycle` make formulas share one, so that a change through either is seen by both; every
/// other constructor makes a new one. Even the const `operator()` writes the cached text and
/// reorders the entries: a formula and the formulas sharing its implementation must be used by one
/// thread at a time.
class CSumFormula : public virtual ISumFormula {
 public:
  class CSumFormulaImplementation;

  /// An empty formula: no entries, charge undefined.
  CSumFormula();
  /// Parses `text` with grammar `type` and normalises it.
  explicit CSumFormula(std::string const& text, SYMBOLTYPE type = MIXEDMODE);
  /// As above, with the building blocks that names in the text may refer to.
  CSumFormula(std::string const& text, BuildingBlockList const& buildingBlocks, SYMBOLTYPE type);
  /// Takes the entries as they are (no merging, no charge extraction: a "#z" entry stays an
  /// entry), sorted in Hill order; no expansion, charge undefined.
  CSumFormula(SymbolCountList const& counts, BuildingBlockList const& buildingBlocks, SYMBOLTYPE type);
  /// The entries (symbols[i], counts[i]) as the list constructor takes them. The two lists are
  /// read side by side until either ends: symbols without a count are left out.
  CSumFormula(std::vector<std::string> const& symbols, std::vector<std::uint32_t> const& counts,
              BuildingBlockList const& buildingBlocks, SYMBOLTYPE type);
  CSumFormula(std::vector<std::string> const& symbols, std::vector<double> const& counts,
              BuildingBlockList const& buildingBlocks, SYMBOLTYPE type);
  /// Deep copy with a new implementation object; the text form is rebuilt from the entries.
  CSumFormula(CSumFormula const& other);
  /// Shares `other`'s implementation object; the flag is not consulted.
  CSumFormula(CSumFormula const& other, bool share);
  ~CSumFormula() override;

  /// Text form: the entries in Hill order as "symbol count " each, then "^" charge magnitude and
  /// sign when a charge is defined ("C 6 H 12 O 6 ^1+"). A formula without entries gives "".
  std::string const& operator()() const override;

  /// Copies the other formula's text (as cached), entries, first-pass entries, expansion flag and
  /// charge into the implementation this formula holds (seen by the formulas sharing it); the
  /// building-block table stays. Nothing happens when both hold the same implementation.
  CSumFormula& operator=(CSumFormula const& other);
  /// Gives this formula a new implementation built from `text` (MIXEDMODE, no building blocks);
  /// formulas that shared the old one keep it.
  CSumFormula& operator=(std::string const& text);
  /// Drops this formula's implementation and shares `other`'s.
  void recycle(CSumFormula const& other);

  SymbolCountList const& getAtomCounts() const;
  /// Entries as parsed and merged, before expansion and before the charge was taken out.
  SymbolCountList const& getFirstPassResult() const;
  BuildingBlockList const& getBuildingBlockList() const;

  /// Count of the first entry named exactly `symbol`; 0 when there is none.
  double getAtomCount(std::string const& symbol) const;
  /// getAtomCount(a) / getAtomCount(b); 0 when the count of b is 0.
  double getRatio(std::string const& a, std::string const& b) const;
  /// Sum of all counts.
  double getTotalAtomCount() const;
  /// Number of entries, zero counts included.
  std::size_t getElementCount() const;

  bool hasDefinedChargeState() const;
  std::int32_t getChargeState() const;
  /// Sets the charge (undefinedChargeState makes it undefined) and clears the cached text.
  void setChargeState(std::int32_t charge);

  /// Adds the other's entries (a symbol found among this formula's own entries adds its count,
  /// others are appended), adds the charges, sorts in Hill order.
  CSumFormula& operator+=(CSumFormula const& other);
  /// Subtracts all or nothing: when every entry of the other is found here with at least its count,
  /// the counts are subtracted (entries reaching 0 stay) and the charges subtracted; otherwise
  /// nothing changes.
  CSumFormula& operator-=(CSumFormula const& other);
  /// Multiplies every count and a defined charge (truncated toward zero) by `factor`.
  CSumFormula& operator*=(double factor);

  /// Symbol by symbol, the other's count does not exceed this formula's (a missing symbol counts
  /// 0). Charges are not considered.
  bool isSuperSet(CSumFormula const& other) const;
  /// Symbol by symbol, this formula's count does not exceed the other's.
  bool isSubSet(CSumFormula const& other) const;

 private:
  std::shared_ptr<CSumFormulaImplementation> impl_;
};

/// Deep copy of a, then += / -= b.
CSumFormula operator+(CSumFormula const& a, CSumFormula const& b);
CSumFormula operator-(CSumFormula const& a, CSumFormula const& b);
/// Deep copy of the formula, then *= factor.
CSumFormula operator*(CSumFormula const& formula, double factor);
CSumFormula operator*(double factor, CSumFormula const& formula);

/// Same number of entries and, position by position, equal symbols and counts (NaN never equal).
/// Charge, building blocks and text are not compared.
bool operator==(CSumFormula const& a, CSumFormula const& b);
bool operator!=(CSumFormula const& a, CSumFormula const& b);
/// Lexicographic order of the entries without zero counts, in Hill order: symbols by bytes, then
/// counts. Formulas that differ only in zero-count entries are neither smaller nor greater, though
/// not equal under ==.
bool operator<(CSumFormula const& a, CSumFormula const& b);
bool operator>(CSumFormula const& a, CSumFormula const& b);
bool operator<=(CSumFormula const& a, CSumFormula const& b);
bool operator>=(CSumFormula const& a, CSumFormula const& b);

/// Writes the text form.
std::ostream& operator<<(std::ostream& os, CSumFormula const& formula);
/// Writes the symbol, a blank, the count in the stream's number format and a blank.
std::ostream& operator<<(std::ostream& os, SymbolCount const& entry);

/// Sum of two charges; an undefined charge leaves the other one. Saturates at the 32-bit range.
std::int32_t addCharges(std::int32_t a, std::int32_t b);
/// Difference of two charges; undefined minus b is -b, a minus undefined is a.
std::int32_t subtractCharges(std::int32_t a, std::int32_t b);

/// The entries whose count is not 0 (NaN counts stay), in their order.
SymbolCountList removeZeroCounts(SymbolCountList const& counts);

/// All building-block lists joined, sorted stably by name.
BuildingBlockList sortBuildingBlocks(std::vector<BuildingBlockList> const& lists);

/// Orders building blocks by name (bytes); formula texts are not compared.
struct LessBuildingBlock {
  bool operator()(BuildingBlock const& a, BuildingBlock const& b) const { return a.first < b.first; }
};

/// Whether an entry carries exactly the given symbol.
struct EqualElementSymbol {
  std::string const& symbol;
  bool operator()(SymbolCount const& entry) const { return entry.first == symbol; }
};

}  // namespace qarn::sumformula
