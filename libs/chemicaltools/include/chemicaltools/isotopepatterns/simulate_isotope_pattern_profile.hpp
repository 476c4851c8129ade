#pragma once

#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_base.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace qarn::algorithm {

/// The profile answer: the isotope pattern of the stored composition sampled as Gaussians whose
/// FWHM is the first peak's m/z over the resolution (one width for the whole pattern). Threshold,
/// resolution and algorithm reach the pattern calculation (`doCalculatePattern`) unchanged.
class SimulateIsotopePatternProfile : public SimulateIsotopePatternBase {
public:
  using SimulateIsotopePatternBase::SimulateIsotopePatternBase;

  /// The pattern's peaks sampled with `simulateProfile` (sampling rate in points per m/z unit,
  /// heights maxIntensity x relative intensity, start and end as there). The outputs are emptied
  /// first and stay empty when the pattern has no peak.
  void operator()(std::vector<double>& profileMz, std::vector<double>& profileIntensities, int charge,
                  double threshold, double resolution, double samplingRate, double maxIntensity,
                  PatternCalculation::Algorithm algorithm, double start, double end) const;

  /// The fine-structure peaks of the polynomial isotope-cluster tree (`peakMz`, with the formula of
  /// each peak's most intense isotopologue in `formulas`) and the profile sampled from them. Any
  /// algorithm but `POLYNOMIAL_TREE` throws `std::runtime_error` "Currently, only polynomial
  /// algorithms supports formula string calculation for fine structure." before an output is
  /// touched. An empty composition empties all four outputs.
  void operator()(std::vector<double>& profileMz, std::vector<double>& profileIntensities,
                  std::vector<std::string>& formulas, std::vector<double>& peakMz, int charge, double threshold,
                  double resolution, double samplingRate, double maxIntensity, PatternCalculation::Algorithm algorithm,
                  double start, double end) const;
  /// The profile sampled from the tree's fine-structure peaks; the same algorithm check. The tree
  /// argument only receives the computed tree inside the call: the caller's handle is not changed.
  void operator()(std::vector<double>& profileMz, std::vector<double>& profileIntensities,
                  boost::shared_ptr<IsotopeClusterTree> tree, int charge, double threshold, double resolution,
                  double samplingRate, double maxIntensity, PatternCalculation::Algorithm algorithm, double start,
                  double end) const;

  /// Adds the pattern's Gaussians onto the given axis: `intensities` is first resized to the axis
  /// (values kept, new slots 0), so repeated calls accumulate. No peaks: WARN "peak masses list is
  /// empty. No profile is being calculated." on
  /// "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.calculateIntensities", nothing
  /// added. A maximum intensity below 0: ERROR and `std::runtime_error` "maxIntensity has to be
  /// positive for pattern simulation, but is <value, 17 significant digits>".
  void calculateIntensities(std::vector<double> const& axis, std::vector<double>& intensities, int charge,
                            double threshold, double resolution, double maxIntensity,
                            PatternCalculation::Algorithm algorithm) const;
};

}  // namespace qarn::algorithm
