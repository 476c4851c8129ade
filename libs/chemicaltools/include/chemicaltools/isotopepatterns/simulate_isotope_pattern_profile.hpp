#pragma once

#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_base.hpp>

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
