#pragma once

#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_base.hpp>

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
};

}  // namespace qarn::algorithm
