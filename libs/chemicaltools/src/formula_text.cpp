/*
 * Turns compositions into formula text. The comparator fixes the element order, and the first
 * GetFormula sorts a copy with it before joining symbols and counts. The building-block overload
 * calls that function for the text inside its brackets and appends the multiplicity.
 * GetFormulaForAtomAndBBData works from vectors matched by index and keeps their order.
 */
#include <chemicaltools/hill_sorter_compare.hpp>
#include <chemicaltools/sum_formula_conversion.hpp>

#include "c_numbers.hpp"

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

namespace qarn::algorithm {

// Puts C first, H next and the rest in byte order of their symbols, so H comes before B. Both
// element pointers are dereferenced unchecked, so a caller has to rule out null first.
bool HillSorterCompare::operator()(AtomComposition_t::value_type const& a,
                                   AtomComposition_t::value_type const& b) const {
  std::string const& sa = a.first->symbol;
  std::string const& sb = b.first->symbol;
  for (char const* first : {"C", "H"}) {
    bool const aIs = sa == first;
    bool const bIs = sb == first;
    // Two C entries, or two H entries, go by the smaller count first; equal counts give false both
    // ways, as a strict weak order requires.
    if (aIs) return !bIs || b.second > a.second;
    if (bIs) return false;
  }
  // std::string compares its bytes as unsigned char (char_traits<char>::lt).
  return sa < sb;
}

namespace {

/// The multiplicity as "%f" writes it (six decimals), independent of the process locale.
std::string fixedSixDecimals(double value) {
  // The longest finite value has 309 digits before the point; with sign, point and six decimals
  // that makes 317 characters, so the conversion has room and its error code is not consulted.
  std::array<char, 400> buffer{};
  auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string SumFormulaConversion::GetFormula(AtomComposition_t const& composition, bool showUnitCounts,
                                             bool withBlanks) {
  if (composition.empty()) return std::string();
  // Has to run before the sort, because the comparator reads the symbol through the pointer.
  for (auto const& entry : composition) {
    if (!entry.first) {
      QARN_THROW(std::invalid_argument("SumFormulaConversion::GetFormula: a composition entry holds no element"));
    }
  }
  AtomComposition_t sorted = composition;
  std::stable_sort(sorted.begin(), sorted.end(), HillSorterCompare());
  std::string text;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    double const count = sorted[i].second;
    if (count == 0.0) continue;
    text += sorted[i].first->symbol;
    if (withBlanks) text += ' ';
    if (showUnitCounts || count != 1.0) text += chemicaltools_detail::formatDefaultDouble(count);
    if (withBlanks && i + 1 < sorted.size()) text += ' ';
  }
  return text;
}

std::string SumFormulaConversion::GetFormula(BuildingBlocksComposition_t const& blocks, bool showUnitCounts,
                                             bool withBlanks) {
  std::string text;
  for (auto const& [composition, multiplicity] : blocks) {
    text += '[';
    // A block without a composition still gets its brackets: a null pointer with multiplicity 2
    // becomes "[]2.000000 ".
    if (composition) text += GetFormula(*composition, showUnitCounts, withBlanks);
    text += ']';
    text += fixedSixDecimals(multiplicity);
    text += ' ';
  }
  return text;
}

void SumFormulaConversion::GetFormulaForAtomAndBBData(std::vector<BuildingBlocksData> const& blocks,
                                                      std::vector<ConstElementPtr> const& elements,
                                                      std::vector<std::uint64_t> const& elementCounts,
                                                      std::vector<std::uint64_t> const& blockCounts,
                                                      std::string& text, bool buildingBlocksFirst) {
  std::string blockText;
  for (std::size_t i = 0; i < blocks.size() && i < blockCounts.size(); ++i) {
    if (blockCounts[i] == 0) continue;
    if (!blockText.empty()) blockText += ' ';
    blockText += '(' + blocks[i].name + ')' + std::to_string(blockCounts[i]);
  }
  std::string elementText;
  for (std::size_t i = 0; i < elements.size() && i < elementCounts.size(); ++i) {
    // The zero test comes before the null test, so an empty element pointer is accepted when its
    // count is 0.
    if (elementCounts[i] == 0) continue;
    if (!elements[i]) {
      QARN_THROW(std::invalid_argument("SumFormulaConversion::GetFormulaForAtomAndBBData: element " +
                                       std::to_string(i) + " is empty"));
    }
    if (!elementText.empty()) elementText += ' ';
    elementText += elements[i]->symbol + std::to_string(elementCounts[i]);
  }
  std::string const& first = buildingBlocksFirst ? blockText : elementText;
  std::string const& second = buildingBlocksFirst ? elementText : blockText;
  text = first;
  if (!second.empty()) {
    text += ' ';
    text += second;
  }
}

}  // namespace qarn::algorithm
