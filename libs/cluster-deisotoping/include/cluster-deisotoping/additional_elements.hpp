#pragma once

#include <chemicaltools/atom_composition.hpp>

#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

struct PatternParameters;

// The additional elements that a molecule may carry on top of its averagine composition (for
// example chlorine or bromine): the least counts (`elementsLower`) and the largest counts
// (`elementsUpper`) as compositions, checked against each other and against the elements of the
// averagine, and every admissible combination of counts.

/// The least count of every element of `upper`, in the order of `upper`; 0 for an element that
/// `lower` does not name. Counts are rounded to the nearest whole number. Raises, through
/// `throwProcessing` with an empty detail and in this order of checks: "duplicateElement" when
/// `upper` names a symbol twice; per element of `lower` "duplicateElement" when `lower` names it
/// twice and "missingElement" when `upper` does not name it; then
/// "elmentLowerBiggerThanElementUpper" when a least count exceeds the largest count.
std::vector<std::int32_t> getCountsLower(AtomComposition_t const& lower, AtomComposition_t const& upper);

/// Refuses, with the event "invalidAdditionalElement", an additional element that the averagine
/// of the substance class already contains: C, H, N and O always, S for peptides, P for
/// oligonucleotides.
void checkElements(AtomComposition_t const& upper, PatternParameters const& parameters);

/// Appends to `out` `composition` extended by every combination of one count per additional
/// element, each count from the element's least count (`lowerCounts`, aligned with `additional`)
/// to its largest count (its rounded count in `additional`). An element at count 0 is left out,
/// not added with count 0. The last additional element varies slowest: with A (0 to 1) and B (0
/// to 2) the order is base, +A1, +B1, +B1+A1, +B2, +B2+A1, and inside a composition the added
/// elements follow the averagine ones, the last additional element first.
void getCompositions(AtomComposition_t composition, AtomComposition_t additional, std::vector<std::int32_t> lowerCounts,
                     std::vector<AtomComposition_t>& out);

/// `x` scaled to unit Euclidean norm (the norm summed in double precision, the scale and the
/// products in single precision); unchanged when the norm is below 1e-9.
std::vector<float> normedVector(std::vector<float> const& x);

}  // namespace qarn::algorithm::cluster_deisotoping
