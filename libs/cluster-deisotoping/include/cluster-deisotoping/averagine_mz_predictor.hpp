#pragma once

#include <cluster-deisotoping/mz_predictor.hpp>

#include <cstdint>
#include <memory>

namespace qarn::algorithm::cluster_deisotoping {

class PatternBucket;

/// Predicts isotope positions from the peak distances of the averagine bucket of the seed's
/// mass: isotope k is searched m isotope spacings (1.0025 / |charge|) away from the last isotope
/// found, within the bucket's range of exact distances for m nominal mass units, widened by the
/// tolerance.
///
/// Where the bucket has no distance range for m (m = 0, m beyond the bucket's patterns, or no
/// bucket at all), the interval is m spacings from the last isotope found, widened by the
/// tolerance, so that every k gets an answer on its own side of the seed. Charge 0 is measured
/// on the mass scale (spacing 1.0025). Keeps its bucket alive.
class AveragineMzPredictor final : public MzPredictor {
public:
  /// `bucket` may be null (no pattern for this mass): the predictor then reports no isotopes.
  AveragineMzPredictor(double seedMz, double tolerance, std::int32_t absCharge,
                       std::shared_ptr<PatternBucket const> bucket);

  ClosedInterval<double> predict(double mz, std::int32_t k) const override;
  double seedMz() const override { return m_seedMz; }
  /// The longest pattern of the bucket; 0 without bucket.
  std::int32_t numIsotopes() const override;

  double tolerance() const { return m_tolerance; }
  std::int32_t absCharge() const { return m_absCharge; }
  std::shared_ptr<PatternBucket const> const& bucket() const { return m_bucket; }

private:
  double m_seedMz;
  double m_tolerance;
  std::int32_t m_absCharge;
  std::shared_ptr<PatternBucket const> m_bucket;
};

}  // namespace qarn::algorithm::cluster_deisotoping
