/*
 * Predicts the m/z interval of the isotope `k` positions from the seed, measured from a reference
 * m/z that may itself be another isotope. Spacings come from the bucket's search intervals, or
 * from the constant averagine spacing where the bucket has none.
 */
#include <cluster-deisotoping/averagine_mz_predictor.hpp>

#include <cluster-deisotoping/pattern_bucket.hpp>

#include <cmath>
#include <limits>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

/// The mass distance of neighbouring isotopes of an averagine molecule.
constexpr double kIsotopeSpacing = 1.0025;

}  // namespace

AveragineMzPredictor::AveragineMzPredictor(double seedMz, double tolerance, std::int32_t absCharge,
                                           std::shared_ptr<PatternBucket const> bucket)
    : m_seedMz(seedMz), m_tolerance(tolerance), m_absCharge(absCharge), m_bucket(std::move(bucket)) {}

ClosedInterval<double> AveragineMzPredictor::predict(double mz, std::int32_t k) const {
  if (k == 0) return {m_seedMz - m_tolerance, m_seedMz + m_tolerance};
  // Charge 0 has no m/z spacing of its own; its m/z is the mass.
  double const charge = m_absCharge == 0 ? 1.0 : static_cast<double>(m_absCharge);
  double const spacing = kIsotopeSpacing / charge;
  // Counts the isotope steps between the reference and position `k`; rounding absorbs the scatter
  // of the reference. At charge 2, with seed 500, reference 500.50125 and `k` = 2, the distance is
  // 0.50125, which is one step.
  double const steps = std::round(std::fabs(k * spacing + m_seedMz - mz) / spacing);  // halves away from zero

  double lo = steps * spacing;
  double hi = lo;
  if (m_bucket && steps <= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    SearchIntervalMap const& intervals = m_bucket->getSearchIntervals();
    auto const found = intervals.find(static_cast<std::int32_t>(steps));
    if (found != intervals.end()) {
      // The bucket's intervals are mass distances, hence the division by the charge.
      lo = found->second.lower / charge;
      hi = found->second.upper / charge;
    }
  }
  if (k > 0) return {mz + lo - m_tolerance, mz + hi + m_tolerance};
  // Below the reference the interval is mirrored, so the larger distance gives the lower bound.
  return {mz - hi - m_tolerance, mz - lo + m_tolerance};
}

std::int32_t AveragineMzPredictor::numIsotopes() const { return m_bucket ? m_bucket->getMaxSize() : 0; }

}  // namespace qarn::algorithm::cluster_deisotoping
