#pragma once

#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_base.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace qarn::algorithm {

/// The centroid answer: the isotope peaks of the stored composition as m/z values and intensities.
///
/// The deisotoping's request: `SimulateIsotopePatternPeaks(exactAveragine(mass, class, table))`
/// asked with charge 1, threshold 1e-4 (0.01 for derived compositions), resolution 15000 and
/// `PatternCalculation::ROCKWOOD_EMASS` gives peaks in ascending m/z whose intensities are relative
/// to the strongest peak (1.0), each strictly above the threshold.
class SimulateIsotopePatternPeaks : public SimulateIsotopePatternBase {
public:
  using SimulateIsotopePatternBase::SimulateIsotopePatternBase;

  /// `doCalculatePattern` on the stored composition.
  void operator()(std::vector<double>& masses, std::vector<double>& intensities, int charge, double threshold,
                  double resolution, PatternCalculation::Algorithm algorithm) const;

  /// The peaks of the polynomial isotope-cluster tree with the formula of the most intense
  /// isotopologue behind each (charge 0: neutral masses). Any algorithm but `POLYNOMIAL_TREE`
  /// throws `std::runtime_error` "Currently, only polynomial isotope cluster tree supports formula
  /// string calculation." before an output is touched; otherwise the three outputs are emptied and
  /// stay empty for an empty composition.
  void operator()(std::vector<double>& masses, std::vector<double>& intensities, std::vector<std::string>& formulas,
                  int charge, double threshold, double resolution, PatternCalculation::Algorithm algorithm) const;

  /// `tree` is replaced by a tree holding the pattern: the calculated tree of the tree algorithms
  /// (an empty pointer for an empty composition), or, for the other algorithms, a new uncalculated
  /// tree loaded with the peaks of the peak form (`setValues`).
  void operator()(boost::shared_ptr<IsotopeClusterTree>& tree, int charge, double threshold, double resolution,
                  PatternCalculation::Algorithm algorithm) const;
};

}  // namespace qarn::algorithm
