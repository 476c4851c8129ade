#pragma once

// Whether a set of reference masses can determine a straight-line calibration: calibrants of one
// mass (or of masses that differ only by rounding) leave the slope to chance, and a fit through
// them would pass for a calibration that is wrong everywhere else.

#include <vector>

namespace qarn::calibration::detail {

/// Relative spread below which reference masses count as one mass.
inline constexpr double kMinimalRelativeReferenceSpan = 1e-9;

/// True when the largest and the smallest mass differ by more than kMinimalRelativeReferenceSpan
/// times the largest magnitude; false for fewer than two masses.
bool referenceMassesSpan(std::vector<double> const& masses);

}  // namespace qarn::calibration::detail
