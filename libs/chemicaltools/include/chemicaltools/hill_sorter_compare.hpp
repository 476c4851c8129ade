#pragma once

#include <chemicaltools/atom_composition.hpp>

namespace qarn::algorithm {

/// Hill order of atom-composition entries: symbol "C" first, then "H", then every other symbol in
/// byte order (bytes unsigned, a proper prefix first). Several "C" (or "H") entries stand in
/// ascending order of their counts; two entries of the same other symbol are equivalent whatever
/// their counts. Only the exact texts "C" and "H" are singled out: "Cl", "^13C" and marked symbols
/// sort by their bytes, so isotope-labelled symbols follow every symbol with a capital letter.
///
/// NaN counts of "C" or "H" entries break the strict weak order; sort with a merge sort
/// (`std::stable_sort`), which stays within the range whatever the comparison answers. Both
/// entries must hold an element.
struct HillSorterCompare {
  bool operator()(AtomComposition_t::value_type const& a, AtomComposition_t::value_type const& b) const;
};

}  // namespace qarn::algorithm
