#include <cluster-deisotoping/small_molecules_mz_predictor.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <cstdlib>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {

SmallMoleculesMzPredictor::SmallMoleculesMzPredictor(double seedMz, double tolerance, std::int32_t absCharge,
                                                     std::vector<ClosedInterval<float>> searchIntervals)
    : m_seedMz(seedMz), m_tolerance(tolerance), m_absCharge(absCharge), m_searchIntervals(std::move(searchIntervals)) {}

ClosedInterval<double> SmallMoleculesMzPredictor::predict(double, std::int32_t k) const {
  auto const index = static_cast<std::size_t>(std::llabs(static_cast<long long>(k)));
  if (index >= m_searchIntervals.size()) {
    throwLogic("SmallMoleculesMzPredictor::predict: isotope beyond the predictor's search intervals");
  }
  ClosedInterval<float> const& range = m_searchIntervals[index];
  // Divided in single precision, as the ranges are kept. Charge 0 is on the mass scale: the
  // distances are taken as they are (a division by 0 would give no interval at all).
  auto const charge = m_absCharge == 0 ? 1.0f : static_cast<float>(m_absCharge);
  double const a = static_cast<double>(range.lower / charge);
  double const b = static_cast<double>(range.upper / charge);
  if (k > 0) return {m_seedMz + a - m_tolerance, m_seedMz + b + m_tolerance};
  return {m_seedMz - b - m_tolerance, m_seedMz - a + m_tolerance};
}

std::int32_t SmallMoleculesMzPredictor::numIsotopes() const {
  return static_cast<std::int32_t>(m_searchIntervals.size());
}

}  // namespace qarn::algorithm::cluster_deisotoping
