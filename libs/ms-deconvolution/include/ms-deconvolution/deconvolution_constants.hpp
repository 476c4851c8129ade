#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qarn::algorithm {

/// Mass difference between neighbouring isotopes used where a compound's masses are computed
/// (neutral mass, predicted m/z, mass error).
inline constexpr double compoundIsotopeSpacing = 1.003344;

/// Mass difference between neighbouring isotopes used where isotope peaks are searched and
/// projected onto each other. It differs slightly from `compoundIsotopeSpacing` on purpose:
/// search and mass computation were tuned with their own values.
inline constexpr double searchIsotopeSpacing = 1.00309;

/// Mass of the hydrogen atom: the adduct of a protonated (or deprotonated) fragment.
inline constexpr double hydrogenAtomMass = 1.00782503207;

/// Mass of the proton, used to estimate the neutral mass when counting the expected isotopes.
inline constexpr double protonMass = 1.00727645216054;

/// Converts to a 32-bit integer by truncation toward zero (so x + 0.5 rounds half up only for
/// x >= 0). Values beyond the int range saturate and NaN gives 0, where a plain cast would be
/// undefined.
inline std::int32_t truncateToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

/// Converts to an unsigned count by truncation toward zero; negative values and NaN give 0,
/// values beyond the range saturate.
inline unsigned truncateToUnsigned(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 4294967295.0) return std::numeric_limits<unsigned>::max();
  return static_cast<unsigned>(x);
}

}  // namespace qarn::algorithm
