/*
 * Gives the isotope shares and the Gaussian profile from which synthetic features are made.
 */
#include <clustering-testdata/isotope_envelope.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::testdata {

std::vector<double> isotopeEnvelope(double neutralMass) {
  double const lambda = neutralMass / 1800.0;
  std::vector<double> shares;
  double term = std::exp(-lambda);
  for (int k = 0; k < 8; ++k) {
    shares.push_back(term);
    // Poisson recurrence. For mass 1800 lambda is 1 and the scaled shares run 1, 1, 0.5, 0.167,
    // 0.042, so four isotopes remain after the cut.
    term *= lambda / (k + 1);
  }
  double const top = *std::max_element(shares.begin(), shares.end());
  for (auto& s : shares) s /= top;
  while (shares.size() > 1 && shares.back() < 0.05) shares.pop_back();
  return shares;
}

double gaussianProfile(double x, double centre, double sigma) {
  double const d = (x - centre) / sigma;
  return std::exp(-0.5 * d * d);
}

}  // namespace qarn::testdata
