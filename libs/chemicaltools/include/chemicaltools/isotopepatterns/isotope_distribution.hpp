#pragma once

#include <chemicaltools/atom_composition.hpp>
#include <chemicaltools/chemical_calculator.hpp>
#include <chemicaltools/isotopepatterns/pattern_calculation.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qarn::algorithm {

class IsotopeClusterTree;

/// The isotope distribution of one atom composition at one charge: peak positions (m/z, or
/// neutral masses at charge 0) with intensities relative to the strongest peak, computed by one
/// of the `PatternCalculation` algorithms.
///
/// Use: construct, `CalcIsotopeDistribution` once, then the readers; one object per calculation.
/// An object is used by one thread; separate objects may run on any threads.
class IsotopeDistribution {
public:
  /// The electron mass in unified atomic mass units (`ChemicalCalculator::electronMass`).
  static constexpr double electronMass = ChemicalCalculator::electronMass;

  /// Copies the composition (sharing its elements); no result held (`GetLastCalculationType` 0).
  IsotopeDistribution(AtomComposition_t const& composition, int charge);
  virtual ~IsotopeDistribution();

  /// Runs `algorithm`. Logs its name at TRACE on "qarn.algorithm.chemicaltools.IsotopeDistribution";
  /// a value that is no algorithm logs the WARN "Unknown value for PatternCalculation algorithm
  /// enum. No calculation is being done.", sets the last calculation type to 0 and keeps the held
  /// peaks. `POLYNOMIAL_TREE` runs `CalcPeaksTree` without a component limit,
  /// `POLYNOMIAL_TREE_LIMITED` with the limit 200000.
  void CalcIsotopeDistribution(PatternCalculation::Algorithm algorithm, double threshold, double resolution);

  /// emass with the pruning limit 1e-99, then `applyThreshold(threshold)` and `applyCharge`;
  /// last calculation type 6. Errors of emass leave the held result and type as they were.
  void CalcPeaksRockwoodEmass(double threshold);
  /// Builds a new `IsotopeClusterTree` (resolution, threshold, charge) into `isotopeClusterTree`.
  /// When it can calculate (largest atom count below 2024) and no cluster element has more unique
  /// isotope combinations than `componentLimit` (nor than `ClusterElement::maxCombinations`, the
  /// memory bound of one element), the tree calculates and its peaks are held (type 4, also for
  /// algorithm 5). Otherwise, and when the tree would assemble more than
  /// `IsotopeClusterTree::maxMolecules` molecules, emass calculates (type 6) and its peaks are
  /// loaded into the tree, so that the tree holds the same peaks. Other errors pass through; the
  /// type then stays as it was.
  void CalcPeaksTree(double threshold, double resolution, std::uint64_t componentLimit);
  /// The Fourier-transform methods (`Rockwood`): the last calculation type becomes 0, the method
  /// runs with its own threshold floor and applies threshold and charge itself, then the type
  /// becomes 1, 2 or 3. The 2003 methods replace the held peaks; the 1996 method appends its peaks
  /// to them, so a second 1996 calculation holds two ascending runs. `resolution` matters to the
  /// 2003 method only (which yields nothing at charge 0). A failure leaves type 0.
  void CalcPeaksRockwood1996(double threshold, double resolution);
  void CalcPeaksRockwood2003(double threshold, double resolution);
  void CalcPeaksRockwood2003mu(double threshold, double resolution);

  /// Keeps the peaks whose intensity is strictly above `threshold`, in ascending mass order.
  void applyThreshold(double threshold);
  /// For a charge z other than 0, every mass m becomes (m - z * electronMass) / |z|.
  void applyCharge();

  /// `out` becomes a copy of the peak positions / intensities.
  void GetMasses(std::vector<double>& out) const;
  void GetIntens(std::vector<double>& out) const;
  /// Index of the first greatest intensity; 0 without peaks.
  std::uint64_t GetiMostIntens() const;
  /// Last minus first peak position; 0.0 without peaks.
  double GetMassRange() const;
  /// The fine-structure formula of every peak from the tree of the last tree calculation (empty
  /// formulas after its emass fallback); without a tree throws `std::runtime_error`
  /// "IsotopeDistribution::GetFormulaStrings: No formula strings have been calculated.".
  void GetFormulaStrings(std::vector<std::string>& out) const;
  /// The `PatternCalculation::Algorithm` value whose result is held, 0 when none.
  int GetLastCalculationType() const { return lastCalculationType; }
  int GetCharge() const { return charge; }

  /// The tree of the last tree calculation; empty until one ran.
  boost::shared_ptr<IsotopeClusterTree> isotopeClusterTree;

private:
  boost::shared_ptr<AtomComposition_t const> atomComposition;
  int charge;
  std::vector<double> masses;
  std::vector<double> intensities;
  int lastCalculationType = 0;
};

/// "Charge: <z>", then "Masses\tIntensities", then one "<mass>\t<intensity>" line per peak, each
/// line ended and flushed with std::endl; numbers in the stream's current format.
std::ostream& operator<<(std::ostream& os, IsotopeDistribution const& distribution);

}  // namespace qarn::algorithm
