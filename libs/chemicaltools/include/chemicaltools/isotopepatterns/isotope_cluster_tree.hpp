#pragma once

#include <chemicaltools/atom_composition.hpp>
#include <chemicaltools/isotopepatterns/cluster_element.hpp>
#include <chemicaltools/isotopepatterns/tree_component.hpp>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {

/// The isotopic fine structure of one atom composition, computed element by element (all isotope
/// combinations of each element, merged at the resolving power R and pruned), assembled into
/// molecules (one combination per element), clustered into the peaks an instrument of resolving
/// power R would show, normalised to the strongest peak, thresholded and charged. Every peak
/// knows the isotopologues behind it, so it can name the most intense one (fine-structure formula
/// strings). The tree also holds results of other algorithms (`setValues`), so that callers read
/// every pattern from one kind of object.
///
/// Limits: one cluster element holds at most 1012 atoms; an element with 1013 to 2023 atoms is
/// split into two cluster elements (equal halves share one); above that (`canCalculate` false)
/// the tree computes nothing. The molecule count (product of the pruned combination lists) may
/// not exceed `maxMolecules`.
///
/// Use: construct, then `calc` once (a second `calc`, or a `calc` after `setValues`, throws), then
/// the readers; or construct, `setValues`, readers. No locks: one thread at a time.
class IsotopeClusterTree {
public:
  using Component = chemicaltools_detail::TreeComponent;
  using ComponentList = Component::List;

  /// The most molecules `calc` assembles; more throw `MoleculeLimitExceeded` naming the count.
  static constexpr std::uint64_t maxMolecules = std::uint64_t{1} << 22;

  /// The pruned combination lists of the elements would make more than `maxMolecules` molecules;
  /// the tree is left without peaks (callers fall back to another algorithm).
  class MoleculeLimitExceeded : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };
  static constexpr std::uint64_t largestClusterElement = 1012;
  static constexpr std::uint64_t largestElementCount = 2023;

  /// Resolution 30000, threshold 0.001, charge 1.
  explicit IsotopeClusterTree(AtomComposition_t const& composition);
  /// R is raised so that the peak width (average mass / R) never exceeds 0.9970349 u. An entry
  /// without element throws `std::runtime_error` "IsotopeClusterTree::initClusterElements: CAtom in
  /// AtomComposition_t is a null pointer!".
  IsotopeClusterTree(AtomComposition_t const& composition, double resolution, double threshold, int charge);
  virtual ~IsotopeClusterTree() = default;

  /// True when the largest atom count is below 2024.0 (compared before any rounding).
  static bool canCalculate(AtomComposition_t const& composition);

  /// Computes the peaks: m/z at the tree's charge (neutral masses at charge 0), ascending, relative
  /// intensities above the threshold. Nothing when the largest rounded count exceeds 2024.
  void calc();
  /// Loads peaks of another algorithm in the given order, intensities divided by the largest one;
  /// no sorting, threshold or charge. Appends. A negative mass or probability throws the tree
  /// component's error; vectors of different lengths throw `std::invalid_argument`.
  void setValues(std::vector<double> const& masses, std::vector<double> const& probabilities);

  // --- readers (outputs replaced; peaks in their current order, mass order after calc) -----------
  void getClusteredMasses(std::vector<double>& masses) const;
  void getClusteredRelativeAbundances(std::vector<double>& intensities) const;
  void getClusteredPeaks(std::vector<double>& masses, std::vector<double>& intensities) const;
  /// Also each peak's top formula (its most intense isotopologue), unless the largest atom count
  /// exceeds 2024: then the formula output stays empty.
  void getClusteredPeaks(std::vector<double>& masses, std::vector<double>& intensities,
                         std::vector<std::string>& formulas) const;
  /// The fine-structure peaks of nominal isotope n: with z = |charge| (1 for 0), the run of peaks
  /// within 0.5 / z (strictly) of the first peak's m/z + n / z; peaks before the run are skipped,
  /// the first one after a hit that lies outside ends it.
  void getClusteredPeaks(std::vector<double>& masses, std::vector<double>& intensities,
                         std::uint64_t isotopeIndex) const;
  /// The peaks' top formulas, computed on the first request and kept.
  void getClusteredFormulaStrings(std::vector<std::string>& formulas);
  /// The first peak's formula, "" without peaks.
  std::string getMonoisotopicFormula();
  /// The first peak's m/z, NaN without peaks.
  double getMonoisotopicMZ() const;
  /// The peaks, and per peak its isotopologues (formulas, absolute intensities, m/z) in decreasing
  /// intensity; the isotopologue lists only while the largest atom count is at most 1012.
  void getNormalizedPeaks(std::vector<double>& masses, std::vector<double>& intensities,
                          std::vector<std::vector<double>>& childMasses,
                          std::vector<std::vector<double>>& childIntensities,
                          std::vector<std::vector<std::string>>& childFormulas);

  /// Peak masses to m/z: (m - charge x electron mass) / |charge|; charge 0 changes nothing.
  void applyCharge();
  void applyCharge(std::vector<double>& values) const;

  /// Diagnostic dump: the keys, R and charge, then per molecule its top isotopologue (formula, m/z,
  /// absolute intensity) and its isotopologues (repeated formulas skipped).
  std::ostream& print(std::ostream& os) const;

  /// Product over the keys (repeats count again) of their cluster elements' combination counts; 0
  /// without keys; saturates at the largest 64-bit value. A key without cluster element throws
  /// `std::runtime_error` "IsotopeClusterTree::assembleMolecules: Cluster element not found.".
  std::uint64_t calculateNumberOfCombinations() const;

  std::vector<std::string> const& getElementKeys() const { return elementKeys; }
  std::map<std::string, chemicaltools_detail::ClusterElement> const& getClusterElements() const {
    return clusterElements;
  }
  double getResolution() const { return resolution; }
  double getThreshold() const { return threshold; }
  int getCharge() const { return charge; }
  std::uint64_t getMaxAtomCount() const { return maxAtomCount; }
  ComponentList const& getMolecules() const { return molecules; }
  ComponentList const& getPeaks() const { return peaks; }

  /// Largest number of unique combinations of any cluster element, rounded; read by callers that
  /// refuse a calculation above their own limit.
  std::uint64_t maxUniqueCombinations = 0;

private:
  void init(AtomComposition_t const& composition);
  void initClusterElements(AtomComposition_t const& composition);
  void calculateClusterElements();
  void assembleMolecules();
  void sortPeaksByMass();
  chemicaltools_detail::ClusterElement const& clusterElementOf(std::string const& key) const;

  std::vector<std::string> elementKeys;
  std::map<std::string, chemicaltools_detail::ClusterElement> clusterElements;
  ComponentList molecules;
  ComponentList peaks;
  std::vector<std::string> formulaStrings;
  double resolution = 30000.0;
  double threshold = 0.001;
  int charge = 1;
  std::uint64_t maxAtomCount = 0;
  bool calculated = false;
};

}  // namespace qarn::algorithm
