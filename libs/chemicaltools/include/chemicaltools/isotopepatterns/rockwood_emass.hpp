#pragma once

#include <chemicaltools/atom_composition.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qarn::algorithm {

namespace emass {

/// One peak of an aggregated isotope pattern: accurate mass (u) and probability (not normalised).
struct peak {
  double mass;
  double abundance;
};

/// Peaks ordered by isotope offset from the lightest combination: ascending mass, except for
/// empty peaks, which carry `emptyPeakMass`.
using Pattern = std::vector<peak>;

/// The mass of a peak without abundance: impossible as a real mass, it marks the peak as empty.
inline constexpr double emptyPeakMass = -10000000.0;

}  // namespace emass

/// Rockwood's emass: the aggregated isotope distribution of an atom composition, one peak per
/// isotope offset with its probability and its probability-weighted mean mass, normalised so that
/// the strongest peak is 1.0. Masses are neutral; charges are applied by the caller.
///
/// Each element's isotope pattern (one peak per nominal mass from its lightest to its heaviest
/// abundant isotope: isotopes of one nominal mass share a peak at their abundance-weighted mean
/// mass, a nominal mass without isotope gives an empty peak; abundant isotopes more than 10000
/// nominal masses apart throw `std::invalid_argument`) is raised to the element's atom count by
/// repeated squaring: super-atoms of 1, 2, 4, 8 ... atoms are convolved into the running result
/// along the set bits of the count. After every convolution the peaks at both ends that are not
/// above the pruning limit are dropped; inner peaks are kept whatever their abundance.
///
/// Atom counts: the counts of all entries of one element (same symbol) are summed, and the total
/// is rounded half up (count + 0.5 truncated; a total below 0.5 contributes nothing).
///
/// Use: construct, call `calculate` once, read `resultMasses` and `resultIntensities`.
class RockwoodEmass {
public:
  /// Super-atoms of one element: entry j is the pattern of 2^j atoms.
  using SuperAtomList = std::vector<emass::Pattern>;
  /// Composition position of an element's first entry -> whole atom count.
  using FormulaMap = std::map<std::uint64_t, std::uint64_t>;

  /// Copies the composition and builds every entry's isotope pattern. An entry without an element
  /// throws `std::runtime_error` "no atom at position <i>". Logs the formula text at TRACE on
  /// "qarn.algorithm.chemicaltools.RockwoodEmass".
  explicit RockwoodEmass(AtomComposition_t const& composition);

  /// Computes the distribution into the result vectors (appended to the empty vectors of a new
  /// object). When the largest resulting intensity is 0, or no peak is left above the limit,
  /// throws `std::logic_error` "Division by zero during normalization." with the unnormalised
  /// values left in the result vectors.
  void calculate(double limit);

  /// Adds to `formula` (not emptied) one entry per element of `composition`: the element's first
  /// position in the composition this object was built from -> its summed, rounded atom count.
  /// A key already in `formula` keeps its value. A total count that is not a number or that no
  /// 64-bit atom count can hold throws `std::invalid_argument`. A symbol that the composition this
  /// object was built from lacks throws `std::invalid_argument` as well.
  void atomCompositionToFormulaMap(AtomComposition_t const& composition, FormulaMap& formula) const;

  /// `result` becomes the convolution of g and f: peak k aggregates every pair (i, k - i), with
  /// abundance W = sum of the products of the abundances and mass = (sum of the pair masses weighted
  /// by those products) / W, or `emass::emptyPeakMass` when W is 0. Empty when g or f is empty.
  /// `result` must not be g or f.
  static void convolute_basic(emass::Pattern& result, emass::Pattern const& g, emass::Pattern const& f);

  /// Drops the leading and then the trailing peaks whose abundance is not greater than `limit`
  /// (NaN counts as not greater); a pattern without any peak above the limit becomes empty.
  static void prune(emass::Pattern& pattern, double limit);

  /// Appends each peak's mass to `resultMasses` and its abundance to `resultIntensities`.
  void convertResultToVectors(emass::Pattern const& pattern);

  boost::shared_ptr<std::vector<double>> resultMasses;
  boost::shared_ptr<std::vector<double>> resultIntensities;

private:
  std::vector<SuperAtomList> superAtomData;
  std::map<std::string, std::uint64_t> elementIndex;
  AtomComposition_t atomComposition;
};

}  // namespace qarn::algorithm
