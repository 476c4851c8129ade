#pragma once

#include <cluster-deisotoping/mz_predictor.hpp>

#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// Predicts isotope positions of a small molecule from the peak distances of the measured
/// patterns near the seed's mass: isotope k lies within the window's range of exact distances
/// for |k| nominal mass units (divided by |charge|) from the seed, above it for k > 0 and below
/// it otherwise, widened by the tolerance. Charge 0 is measured on the mass scale (the ranges
/// as they are). Owns its copy of the ranges.
class SmallMoleculesMzPredictor final : public MzPredictor {
public:
  /// `searchIntervals`: entry d the distance range for d mass units (entry 0 is [0, 0]).
  SmallMoleculesMzPredictor(double seedMz, double tolerance, std::int32_t absCharge,
                            std::vector<ClosedInterval<float>> searchIntervals);

  /// Measures from the seed; `mz` is not used. |k| must be below `numIsotopes()` (a logic error
  /// otherwise).
  ClosedInterval<double> predict(double mz, std::int32_t k) const override;
  double seedMz() const override { return m_seedMz; }
  /// The number of distance ranges, entry 0 included.
  std::int32_t numIsotopes() const override;

  double tolerance() const { return m_tolerance; }
  std::int32_t absCharge() const { return m_absCharge; }
  std::vector<ClosedInterval<float>> const& searchIntervals() const { return m_searchIntervals; }

private:
  double m_seedMz;
  double m_tolerance;
  std::int32_t m_absCharge;
  std::vector<ClosedInterval<float>> m_searchIntervals;
};

}  // namespace qarn::algorithm::cluster_deisotoping
