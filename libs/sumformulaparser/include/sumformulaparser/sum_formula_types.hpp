#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qarn::sumformula {

/// Grammar of a formula text.
enum SYMBOLTYPE : std::int32_t {
  /// Chemical formula: elements with optional isotope mass and marker, variables, explicit
  /// single-letter codes, mixtures, isotope compositions, charges, groups and brackets.
  MIXEDMODE = 1,
  /// Every letter is a single-letter code; groups, brackets and charges as in MIXEDMODE.
  SINGLELETTERCODE = 2,
  /// Only variables ("_Name;"); groups, brackets and charges as in MIXEDMODE.
  VARIABLESONLY = 3
};

/// One (symbol, count) pair. A charge travels as ("#z", signed charge).
using SymbolCount = std::pair<std::string, double>;

/// Token and atom-count list.
using SymbolCountList = std::vector<SymbolCount>;

/// One building block: (name, formula text of the block).
using BuildingBlock = std::pair<std::string, std::string>;

/// Building-block table.
using BuildingBlockList = std::vector<BuildingBlock>;

/// Symbol under which a charge travels in a (symbol, count) list.
inline constexpr char const* chargeSymbol = "#z";

}  // namespace qarn::sumformula
