/*
 * Takes over two parallel peak vectors by move, refuses unequal lengths, and records the index and
 * mass of the most intense peak.
 */
#include <chemicaltools/averagepatterns/average_isotope_pattern.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <utility>

namespace qarn::algorithm {

AverageIsotopePattern::AverageIsotopePattern(std::vector<double>&& peakMasses, std::vector<double>&& peakIntensities) {
  if (peakMasses.size() != peakIntensities.size()) {
    QARN_THROW(std::invalid_argument(
        "AverageIsotopePattern c'tor: masses and intensities vectors must have the same size."));
  }
  masses = std::move(peakMasses);
  intensities = std::move(peakIntensities);
  // An empty pattern is accepted; the constructor then assigns no most intense peak.
  if (intensities.empty()) return;
  std::size_t best = 0;
  for (std::size_t i = 1; i < intensities.size(); ++i) {
    // Strictly greater, so the first of equally intense peaks wins.
    if (intensities[i] > intensities[best]) best = i;
  }
  mostIntenseIndex = static_cast<std::int64_t>(best);
  mostIntenseMass = masses[best];
}

}  // namespace qarn::algorithm
