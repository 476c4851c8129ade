#pragma once

#include <deisotoping-testdata/planted_features.hpp>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Planted small molecules for the small-molecule deisotoping tests and benchmarks: halogenated
// compounds (one to three bromine atoms, one to four chlorine atoms, or both) whose envelopes
// have a weak monoisotopic peak and strong peaks two and four units up, mixed with plain ones,
// at charge 1 or 2; and the isotope-pattern file that holds each planted compound's pattern among
// unrelated ones. Reproducible from a seed.
namespace qarn::testdata {

/// What to plant.
struct HalogenatedMix {
  /// m/z range every isotope of an envelope (down to `minShare`) must lie in.
  double mzLow = 100.0;
  double mzHigh = 1700.0;
  /// Share of compounds at charge 2 (the others at charge 1).
  double chargeTwoShare = 0.3;
  /// Share of compounds without any halogen atom.
  double plainShare = 0.1;
  /// Isotopes below this share of the largest one are not planted.
  double minShare = 0.004;
};

/// A formula of 5 to 60 carbon atoms with N, O, optionally S, and the halogens `br` and `cl`.
std::string smallMoleculeFormula(std::mt19937_64& random, int br, int cl);

/// `count` compounds with simulated envelopes inside the mix's m/z range: the halogen counts
/// cycle through Br1..Br3, Cl1..Cl4 and the mixed BrCl, BrCl2, Br2Cl, Br2Cl2 so that every kind
/// is present in a few dozen compounds; a `plainShare` of compounds has no halogen.
std::vector<PlantedFeature> halogenatedCompounds(std::size_t count, HalogenatedMix const& mix, std::uint64_t seed);

/// An isotope-pattern file with the rows of the compounds (up to six isotopes on the file's
/// neutral-mass scale, the first the monoisotopic peak) among `decoys` unrelated patterns.
std::string patternFileWith(std::vector<PlantedFeature> const& compounds, std::size_t decoys, std::uint64_t seed);

}  // namespace qarn::testdata
