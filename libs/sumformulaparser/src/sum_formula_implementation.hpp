#pragma once

#include <sumformulaparser/sum_formula.hpp>

#include <cstdint>
#include <string>

namespace qarn::sumformula {

/// The data of one or more formulas that share them.
class CSumFormula::CSumFormulaImplementation {
 public:
  CSumFormulaImplementation() = default;
  /// From text: stores the text, type and table, then normalises (update), sorts in Hill order
  /// and clears the text.
  CSumFormulaImplementation(std::string const& text, BuildingBlockList const& buildingBlocks, SYMBOLTYPE type);
  /// From ready entries: taken as they are, no expansion, sorted in Hill order.
  CSumFormulaImplementation(SymbolCountList counts, BuildingBlockList const& buildingBlocks, SYMBOLTYPE type);
  CSumFormulaImplementation(CSumFormulaImplementation const&) = default;
  virtual ~CSumFormulaImplementation();

  /// Normalisation: compress, expand, retrieveChargeState, then the type becomes MIXEDMODE.
  void update();
  /// Parses `formulaText` with `symbolType`, merged and in byte order, into both entry lists.
  void compress();
  /// Expands building blocks once, when there are blocks and the text names any.
  void expand();
  /// Takes the "#z" entries out of `atomCounts` into the charge state (the last one wins).
  void retrieveChargeState();
  /// Sorts `atomCounts` in Hill order.
  void sortHill();
  /// The text form, rendered into `formulaText` when it is empty and there are entries.
  std::string const& render();

  /// The text holds ":".
  bool containsSingleLetterCode() const;
  /// The text holds "_" and ";".
  bool containsVariables() const;

  std::string formulaText;
  SYMBOLTYPE symbolType = MIXEDMODE;
  SymbolCountList atomCounts;
  SymbolCountList firstPassResult;
  BuildingBlockList buildingBlockList;
  bool isExpanded = false;
  std::int32_t chargeState = undefinedChargeState;
};

namespace detail {

/// A charge from a floating-point value: truncated toward zero and clamped to the 32-bit range;
/// NaN gives the undefined charge.
std::int32_t chargeFromValue(double value);

}  // namespace detail

}  // namespace qarn::sumformula
