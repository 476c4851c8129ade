#pragma once

#include <vector>

namespace qarn::testdata {

/// Distance of neighbouring isotopes (Da) and the proton mass of the generated runs.
inline constexpr double kIsotopeSpacing = 1.0033548;
inline constexpr double kProton = 1.00727646688;

/// Averagine-like envelope of a neutral mass: Poisson shares with mean mass / 1800, scaled to a
/// largest share of 1, cut after the last isotope of share 0.05 or more.
std::vector<double> isotopeEnvelope(double neutralMass);

/// exp(-d² / 2) of the distance d = (x - centre) / sigma: the Gaussian profiles of elution and
/// mobility.
double gaussianProfile(double x, double centre, double sigma);

}  // namespace qarn::testdata
