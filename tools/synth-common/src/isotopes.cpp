/*
 * Estimates an isotope pattern from a neutral mass and places it on the m/z axis. The mass is
 * turned into whole atom counts, each element's isotope distribution is raised to its count, and
 * the results are convolved, trimmed and normalised.
 */
#include <synthcommon/isotopes.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace synthcommon {
namespace {

// Index i stands for i extra mass units; convolve drops whatever would land at index 12 or above.
constexpr std::size_t kTerms = 12;
using Distribution = std::array<double, kTerms>;

Distribution convolve(const Distribution& a, const Distribution& b) {
  Distribution out{};
  for (std::size_t i = 0; i < kTerms; ++i) {
    if (a[i] == 0.0) {
      continue;
    }
    for (std::size_t j = 0; i + j < kTerms; ++j) {
      out[i + j] += a[i] * b[j];
    }
  }
  return out;
}

// Squares the base per bit of count: 5 is binary 101, so the result is base^1 convolved with
// base^4. A count of 0 gives the neutral element, all weight at index 0.
Distribution power(Distribution base, long count) {
  Distribution result{};
  result[0] = 1.0;
  while (count > 0) {
    if (count & 1) {
      result = convolve(result, base);
    }
    base = convolve(base, base);
    count >>= 1;
  }
  return result;
}

Distribution element(std::initializer_list<double> abundances) {
  Distribution d{};
  std::size_t i = 0;
  for (double a : abundances) {
    d[i++] = a;
  }
  return d;
}

}  // namespace

std::vector<double> averagineIsotopes(double neutralMass, double minRelative, std::size_t maxPeaks) {
  static const Distribution carbon = element({0.9893, 0.0107});
  static const Distribution hydrogen = element({0.999885, 0.000115});
  static const Distribution nitrogen = element({0.99636, 0.00364});
  static const Distribution oxygen = element({0.99757, 0.00038, 0.00205});
  // Position is the mass offset, so the 0.0 must stay to keep the last value at +4.
  static const Distribution sulfur = element({0.9493, 0.0076, 0.0429, 0.0, 0.0002});
  const double units = std::max(neutralMass, 1.0) / 111.1254;
  // A mass of 1111.254 is 10 units: 49 C, 78 H, 14 N, 15 O and, as 0.417 rounds down, no S.
  auto count = [units](double perUnit) { return static_cast<long>(std::lround(perUnit * units)); };
  Distribution d = power(carbon, count(4.9384));
  d = convolve(d, power(hydrogen, count(7.7583)));
  d = convolve(d, power(nitrogen, count(1.3577)));
  d = convolve(d, power(oxygen, count(1.4773)));
  d = convolve(d, power(sulfur, count(0.0417)));

  const std::size_t limit = std::min(maxPeaks, kTerms);
  const double largest = *std::max_element(d.begin(), d.begin() + static_cast<long>(limit));
  std::size_t kept = limit;
  // Only the tail is trimmed. Weak leading peaks of heavy masses stay, so index k remains the
  // isotope number that isotopeEnvelope uses for spacing.
  while (kept > 1 && d[kept - 1] < minRelative * largest) {
    --kept;
  }
  std::vector<double> out(d.begin(), d.begin() + static_cast<long>(kept));
  double sum = 0.0;
  for (double v : out) {
    sum += v;
  }
  for (double& v : out) {
    v /= sum;
  }
  return out;
}

Envelope isotopeEnvelope(double monoMz, int charge, double neutralMass) {
  Envelope e;
  e.fraction = averagineIsotopes(neutralMass);
  e.mz.resize(e.fraction.size());
  for (std::size_t k = 0; k < e.mz.size(); ++k) {
    e.mz[k] = monoMz + static_cast<double>(k) * kIsotopeSpacing / charge;
  }
  return e;
}

double mzFromMass(double neutralMass, int charge, int polaritySign) {
  return (neutralMass + polaritySign * charge * kProtonMass) / charge;
}

double massFromMz(double mz, int charge, int polaritySign) {
  return mz * charge - polaritySign * charge * kProtonMass;
}

}  // namespace synthcommon
