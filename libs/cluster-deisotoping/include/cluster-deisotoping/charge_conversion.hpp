#pragma once

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// The electron mass in daltons, used wherever masses and m/z values of a charge are converted.
inline constexpr double electronMass = 0.00054857990946;

/// The mass at which a pattern source locates the patterns of an m/z at charge z: the m/z itself
/// for z = 0, otherwise |z| x mz + z x electronMass (so a negative charge subtracts electrons'
/// mass).
double massOfMz(double mz, std::int32_t charge);

/// The m/z at charge z of a mass m as the pattern sources hand masses out: m unchanged for
/// z = 0, otherwise (m - z x electronMass) / |z|.
double mzOfMass(double mass, std::int32_t charge);

}  // namespace qarn::algorithm::cluster_deisotoping
