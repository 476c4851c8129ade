/*
 * Combines atom compositions: merging weighted building blocks, adding, subtracting, scaling and
 * rounding. Entries are matched by the address of the element object, not by symbol, so equal
 * symbols combine only when both sides share the same element object. Matched counts are updated
 * in place and new elements go to the end, which keeps the order of first appearance. Entries
 * whose count becomes 0 are not removed.
 */
#include <chemicaltools/sum_formula_conversion.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::algorithm {

namespace {

/// Adds count x multiplicity of every entry of `source` to `target` (first entry of the same
/// element object) or appends it.
void mergeOne(AtomComposition_t const& source, double multiplicity, AtomComposition_t& target) {
  // Iterates `source` while `target` may grow, so the two must not be the same object.
  for (auto const& [element, count] : source) {
    // Searching `target` afresh for each entry also folds duplicates within `source` into one
    // entry.
    auto const found = SumFormulaConversion::findElement(target, element);
    if (found != target.end()) {
      found->second = count * multiplicity + found->second;
    } else {
      target.emplace_back(element, count * multiplicity);
    }
  }
}

}  // namespace

AtomComposition_t::iterator SumFormulaConversion::findElement(AtomComposition_t& composition,
                                                              ConstElementPtr const& element) {
  return std::find_if(composition.begin(), composition.end(),
                      [&element](auto const& entry) { return entry.first.get() == element.get(); });
}

AtomComposition_t::const_iterator SumFormulaConversion::findElement(AtomComposition_t const& composition,
                                                                    ConstElementPtr const& element) {
  return std::find_if(composition.begin(), composition.end(),
                      [&element](auto const& entry) { return entry.first.get() == element.get(); });
}

// Adds to what `target` already holds, unlike `BBLToAC`, which clears it first; blocks with a null
// composition are skipped.
void SumFormulaConversion::mergeAtomCompositions(BuildingBlocksComposition_t const& blocks,
                                                 AtomComposition_t& target) {
  for (auto const& [composition, multiplicity] : blocks) {
    if (!composition) continue;
    if (composition.get() == &target) {
      // Merging a composition into itself: walk a copy, since appending moves the entries.
      AtomComposition_t const copy = target;
      mergeOne(copy, multiplicity, target);
    } else {
      mergeOne(*composition, multiplicity, target);
    }
  }
}

void SumFormulaConversion::BBLToAC(AtomComposition_t& target, BuildingBlocksList_t const& blocks) {
  // `target` must not be a composition inside `blocks`, since it is emptied before they are read.
  target.clear();
  for (auto const& [composition, multiplicity] : blocks) mergeOne(composition, multiplicity, target);
}

void SumFormulaConversion::BuildingBlocksListToBuildingBlocksComposition(BuildingBlocksList_t const& list,
                                                                         BuildingBlocksComposition_t& target) {
  for (auto const& [composition, multiplicity] : list) {
    // Each block gets its own copy, so later changes to `list` do not reach `target`; entries
    // already in `target` remain.
    target.emplace_back(boost::make_shared<AtomComposition_t>(composition), multiplicity);
  }
}

void SumFormulaConversion::AtomAndBBDataToAC(std::vector<BuildingBlocksData> const& blocks,
                                             std::vector<ConstElementPtr> const& elements,
                                             std::vector<std::uint64_t> const& elementCounts,
                                             std::vector<std::uint64_t> const& blockCounts,
                                             AtomComposition_t& target) {
  target.clear();
  // Mismatched element data leaves `target` empty, whereas surplus blocks or block counts are
  // ignored by the loop below.
  if (elementCounts.size() != elements.size()) return;
  BuildingBlocksList_t list;
  list.reserve(1 + std::min(blocks.size(), blockCounts.size()));
  AtomComposition_t direct;
  direct.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) direct.emplace_back(elements[i], static_cast<double>(elementCounts[i]));
  // The single atoms act as a block of multiplicity 1 placed first, so their elements lead the
  // result. One C, four H and two H2O blocks give C 1, H 8, O 2.
  list.emplace_back(std::move(direct), 1.0);
  for (std::size_t i = 0; i < blocks.size() && i < blockCounts.size(); ++i) {
    list.emplace_back(blocks[i].composition, static_cast<double>(blockCounts[i]));
  }
  BBLToAC(target, list);
}

// Starts from a copy of `a`, whose order is kept. Counts may turn negative: CH4 minus H2O gives C
// 1, H 2, O -1.
AtomComposition_t SumFormulaConversion::AddAtomCompositions(AtomComposition_t const& a, AtomComposition_t const& b,
                                                            bool subtract) {
  AtomComposition_t result = a;
  for (auto const& [element, count] : b) {
    auto const found = findElement(result, element);
    if (found != result.end()) {
      found->second = subtract ? found->second - count : found->second + count;
    } else {
      result.emplace_back(element, subtract ? -count : count);
    }
  }
  return result;
}

void SumFormulaConversion::MultiplyAtomNumbers(AtomComposition_t& composition, double factor) {
  for (auto& entry : composition) entry.second *= factor;
}

void SumFormulaConversion::RoundAtomNumbers(AtomComposition_t& composition) {
  // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
  for (auto& entry : composition) entry.second = std::floor(entry.second + 0.5);
}

}  // namespace qarn::algorithm
