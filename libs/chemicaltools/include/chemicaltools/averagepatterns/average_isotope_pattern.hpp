#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace qarn::algorithm {

/// An averagine isotope pattern with its most intense peak.
struct AverageIsotopePattern {
  /// `mostIntenseIndex` of a pattern without peaks.
  static constexpr std::int64_t noPeakIndex = std::numeric_limits<std::int32_t>::max();

  /// No peaks: index `noPeakIndex`, mass NaN.
  AverageIsotopePattern() = default;
  /// Takes the two parallel vectors over; the index of the first greatest intensity (a later
  /// peak must be strictly greater) and the mass there. Vectors of different lengths throw
  /// `std::invalid_argument` "AverageIsotopePattern c'tor: masses and intensities vectors must have
  /// the same size.".
  AverageIsotopePattern(std::vector<double>&& peakMasses, std::vector<double>&& peakIntensities);

  std::vector<double> masses;       ///< peak m/z values
  std::vector<double> intensities;  ///< peak intensities, parallel to `masses`
  std::int64_t mostIntenseIndex = noPeakIndex;
  double mostIntenseMass = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace qarn::algorithm
