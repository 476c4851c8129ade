#pragma once

#include <chemicaltools/atom_composition.hpp>
#include <chemicaltools/element_core.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Measures of an atom composition: masses, isotopic widths, atom counts and ratios, elemental
/// analysis and the plausibility rules of a formula. Stateless; every operation is static and
/// only reads the composition, so any thread may call them on compositions nobody changes.
///
/// Compositions are read in order and entries are not merged: an element listed twice counts
/// twice. Counts are doubles and enter the sums unrounded unless a rounding is stated. An empty
/// composition gives 0 for every sum. Entries must hold an element (the isotope-pattern code
/// checks for empty pointers before it asks).
///
/// Matching of entries when counting: by hash (symbol and atomic number; an isotope-labelled
/// element such as "^2H" is distinct from "H") or by atomic number (H, D and "^2H" all count as
/// hydrogen).
class SumFormulaProperties {
public:
  using ElementalAnalysis = std::vector<std::pair<std::string, double>>;

  // --- masses ------------------------------------------------------------------------------------
  /// Sum of count x average mass.
  static double averageMass(AtomComposition_t const& composition);
  /// Sum of count x mass of the element's most abundant isotope.
  static double monoisotopicMassIUPAC(AtomComposition_t const& composition);
  /// Sum of multiplicity x `monoisotopicMassIUPAC` of each block (blocks without a composition
  /// contribute nothing).
  static double monoisotopicMassIUPAC(BuildingBlocksComposition_t const& blocks);
  /// Sum of count x lowest mass (the lightest isotope of positive abundance).
  static double lowestMass(AtomComposition_t const& composition);
  /// Sum of count x (lowest mass rounded half up, floor(m + 0.5)); the count is not rounded.
  static double lowestNominalMass(AtomComposition_t const& composition);
  /// Sum of count x integer average mass (the abundance-weighted nominal mass).
  static double integerAverageMass(AtomComposition_t const& composition);
  /// Per entry, (most abundant isotope's mass + 0.5) truncated times (count + 0.5) truncated, both
  /// as unsigned integers; the products are summed as doubles and the sum truncated. A factor that
  /// is negative or not a number counts as 0 (an atom count below -0.5 contributes nothing).
  static std::uint64_t nominalMass(AtomComposition_t const& composition);
  /// Sum over the blocks of `nominalMass` x multiplicity truncated to an unsigned integer, in
  /// unsigned 64-bit arithmetic.
  static std::uint64_t nominalMass(BuildingBlocksComposition_t const& blocks);
  static std::uint64_t nominalMass(BuildingBlocksList_t const& blocks);

  // --- isotopic widths ---------------------------------------------------------------------------
  /// Sum of count x the element's abundant-isotope mass range.
  static double abundantIsotopeMassRange(AtomComposition_t const& composition);
  /// Sum of count x the variance of the element's isotope masses around its average mass.
  static double VarianceAve(AtomComposition_t const& composition);
  /// Sum of count x the variance of the element's nominal masses around its integer average mass.
  static double VarianceInt(AtomComposition_t const& composition);
  /// Appends to `out` (not cleared), per entry in order, the element's `WrapMasses(charge, period)`.
  static void WrapMasses(AtomComposition_t const& composition, int charge, int period,
                         std::vector<std::vector<double>>& out);

  // --- counts and ratios -------------------------------------------------------------------------
  /// The largest count, at least 0; NaN counts are passed over.
  static double getMaxAtomOccurence(AtomComposition_t const& composition);
  /// One sum per given identity, same order: by hash when its symbol is not empty, by atomic
  /// number when it is.
  static std::vector<double> getAtomCounts(AtomComposition_t const& composition,
                                           std::vector<ElementCore> const& elements);
  /// As `getAtomCounts` for one identity, summed in double, returned as float.
  static float getAtomCount(AtomComposition_t const& composition, ElementCore const& element);
  /// Every entry of that atomic number (all isotopic variants).
  static float getAtomCount(AtomComposition_t const& composition, std::uint64_t atomicNumber);
  /// Only entries of exactly the element the process-wide table holds under `symbol`; 0 for a
  /// symbol the table lacks.
  static float getAtomCount(AtomComposition_t const& composition, std::string const& symbol);
  /// Every entry of the atomic number of the table's element `symbol`; 0 for an unknown symbol.
  static float getAtomCountByAtomicNumber(AtomComposition_t const& composition, std::string const& symbol);

  /// Ratios of count a to count b share one rule: a / b when b is not 0 (or is NaN); +infinity
  /// when b is 0 and a is not; NaN when both are 0.
  ///
  /// By hash in one pass (an entry counts for a, else for b); NaN for an empty composition.
  static float getRatio(AtomComposition_t const& composition, ElementCore const& a, ElementCore const& b);
  /// Identities from the symbols and their atomic numbers in the process-wide table (0 when
  /// unknown), then by hash.
  static float getRatio(AtomComposition_t const& composition, std::string const& a, std::string const& b);
  /// By atomic number.
  static float getRatio(AtomComposition_t const& composition, std::uint64_t a, std::uint64_t b);
  /// Counts by the atomic numbers of a and b (as floats), then the rule above.
  static float getRatioByAtomicNumber(AtomComposition_t const& composition, ElementCore const& a,
                                      ElementCore const& b);
  /// Atomic numbers of the symbols in the process-wide table, then by atomic number.
  static float getRatioByAtomicNumber(AtomComposition_t const& composition, std::string const& a,
                                      std::string const& b);

  /// Deuterium count: the entries of the elements "D" and "^2H" (by hash), plus 0.5 truncated,
  /// 0 when not positive.
  static std::uint64_t DNumber(AtomComposition_t const& composition);

  /// One (symbol, mass percent) pair per entry, composition order: count x average mass over the
  /// sum of these parts, times 100. Empty for an empty composition; NaN percentages when the parts
  /// add up to 0.
  static boost::shared_ptr<ElementalAnalysis> getElementalAnalysis(AtomComposition_t const& composition);

  // --- plausibility rules ------------------------------------------------------------------------
  /// (z + sum of count x (valency - 2)) x 0.5 + 1, where nitrogen (atomic number 7) always adds
  /// count x 1; each unit of z acts as one hydrogen removed. C6H6 with z = 0 gives 4.
  static double doubleBondEquivalents(AtomComposition_t const& composition, int z);
  /// True when |d| lies within 0.25 of a whole number that is even when doubled, i.e. when
  /// (|d| x 2 + 0.5) truncated is even: 4.0 and -3.0 give true, 3.5 false.
  static bool evenElectronConfig(double d);
  /// Senior's rule for a composition at charge z: false when empty; otherwise, with the valence sum
  /// V = sum of count x valency - z, the atom count N and the largest valency M, true when the
  /// double-bond equivalents are even-electron, V >= 2M and V >= 2(N - z - 1).
  static bool seniorRule(AtomComposition_t const& composition, std::uint64_t z);
  /// The parity test of the nitrogen rule: the four counts (for example the nitrogen atoms and the
  /// other atoms of odd valence, or the nominal mass) are summed; without `expectEven` the result is
  /// whether the sum is odd, with it whether the sum is even.
  static bool nitrogenRule(bool expectEven, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d);
  /// False for an empty composition and for any count of 0 or below; a NaN count does not make it
  /// false.
  static bool isValid(AtomComposition_t const& composition);
};

}  // namespace qarn::algorithm
