#pragma once

// A test-only isotope distribution that shares no code with the library's pattern algorithms:
// it enumerates every isotope combination of a formula and groups the combinations by their
// summed isotope position.

#include <chemicaltools/atom_composition.hpp>
#include <chemicaltools/element.hpp>
#include <chemicaltools/perio_tab.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::test {

/// One group of isotope combinations: their summed probability and their probability-weighted
/// mean mass (undefined, here 0, when the probability is 0).
struct ReferencePeak {
  long double probability = 0.0L;
  long double mass = 0.0L;
};

/// (element, whole atom count); each element once.
using ReferenceFormula = std::vector<std::pair<Element const*, unsigned>>;

/// Entry k groups every combination whose isotope positions, counted per element from its
/// lightest isotope of non-zero abundance (isotopes up to the heaviest abundant one, zero-abundance
/// ones between included), add up to k. The formula without atoms gives one group (1, 0).
std::vector<ReferencePeak> enumerateIsotopeCombinations(ReferenceFormula const& formula);

/// One isotopologue: how many atoms of each element are which isotope, its exact mass and its
/// probability (multinomial coefficients times abundance powers).
struct ReferenceIsotopologue {
  long double probability = 0.0L;
  long double mass = 0.0L;
  /// Per element (formula order), per isotope position from the lightest abundant one: "^" +
  /// nominal mass + symbol, followed by the count when it is above 1; positions of count 0 left
  /// out. Glucose with one carbon-13 reads ^12C5^13C^1H12^16O6.
  std::string formula;
  /// Per element (formula order): the probability of its own part (multinomial coefficient times
  /// abundance powers); their product is `probability`.
  std::vector<long double> elementProbabilities;
};

/// Every isotopologue of the formula (isotopes of zero abundance left out), in no particular order.
/// The formula without atoms gives one isotopologue (1, 0, "").
std::vector<ReferenceIsotopologue> enumerateIsotopologues(ReferenceFormula const& formula);

/// The group probabilities divided by the largest one.
std::vector<double> relativeProbabilities(std::vector<ReferencePeak> const& peaks);


/// (symbol, count) entries looked up in `table`, in the given order.
AtomComposition_t compositionOf(std::initializer_list<std::pair<char const*, double>> entries, PerioTab const& table);

/// (symbol, whole count) entries looked up in `table`.
ReferenceFormula referenceFormulaOf(std::initializer_list<std::pair<char const*, unsigned>> entries,
                                    PerioTab const& table);

/// A peak as a finished pattern shows it: position and intensity relative to the strongest peak.
struct ExpectedPeak {
  double mz;
  double intensity;
};

/// The reference groups whose relative probability lies strictly above `threshold`, at `charge`:
/// a neutral mass M becomes (M - z x 0.00054857990946) / |z| for z other than 0.
std::vector<ExpectedPeak> expectedPattern(std::vector<ReferencePeak> const& peaks, int charge, double threshold);

/// Same number of peaks, and per peak the position within `mzTolerance` and the intensity within
/// `intensityTolerance`.
::testing::AssertionResult samePattern(std::vector<double> const& mz, std::vector<double> const& intensities,
                                       std::vector<ExpectedPeak> const& expected, double mzTolerance = 1e-9,
                                       double intensityTolerance = 1e-9);

}  // namespace qarn::algorithm::test
