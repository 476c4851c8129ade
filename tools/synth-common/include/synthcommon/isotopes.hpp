#pragma once

#include <synthcommon/truth.hpp>

#include <cstddef>
#include <vector>

namespace synthcommon {

/// Mass of a proton (Da), used for every m/z of the generator: m/z = (M + z * proton) / z for
/// positive and (M - z * proton) / z for negative ions.
inline constexpr double kProtonMass = 1.007276466812;
/// Spacing of neighbouring isotope peaks in Da (13C - 12C); peak k of an envelope lies at
/// mono m/z + k * kIsotopeSpacing / z.
inline constexpr double kIsotopeSpacing = 1.0033548378;

/// Relative abundances of the isotope peaks 0, 1, 2 ... of an averagine-like molecule of the
/// given neutral monoisotopic mass (C 4.9384, H 7.7583, N 1.3577, O 1.4773, S 0.0417 per
/// 111.1254 Da, counts rounded). Peaks below minRelative of the largest are cut from the end;
/// at most maxPeaks are kept; the result sums to 1.
std::vector<double> averagineIsotopes(double neutralMass, double minRelative = 0.02, std::size_t maxPeaks = 8);

/// The averagine envelope (averagineIsotopes) of a neutral mass at a charge, peak k at
/// monoMz + k * kIsotopeSpacing / charge.
Envelope isotopeEnvelope(double monoMz, int charge, double neutralMass);

/// m/z of a neutral mass at a charge (positive) for the polarity sign (+1 or -1).
double mzFromMass(double neutralMass, int charge, int polaritySign);
/// Neutral mass of an m/z at a charge for the polarity sign.
double massFromMz(double mz, int charge, int polaritySign);

}  // namespace synthcommon
