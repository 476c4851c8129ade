/*
 * Takes two passes over the isotope list, since the variances need the finished averages. Dividing
 * by the abundance sum makes fractions and percentages give the same results.
 */
#include "element_values.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qarn::algorithm::test {

TableValues valuesOf(Element const& e) {
  TableValues v;
  double sum = 0.0;
  for (double a : e.abundances) sum += a;
  double best = -1.0;
  double lightest = std::numeric_limits<double>::infinity();
  double heaviest = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < e.isoMasses.size(); ++i) {
    double const a = e.abundances[i] / sum;
    double const m = e.isoMasses[i];
    v.average += a * m;
    // floor(m + 0.5) rounds to the nominal mass, 34.97 giving 35.
    v.integerAverage += a * std::floor(m + 0.5);
    if (a > best) {
      best = a;
      v.mostAbundant = m;
    }
    // Isotopes listed with abundance zero add nothing to the averages and must not widen the
    // range.
    if (a > 0.0) {
      lightest = std::min(lightest, m);
      heaviest = std::max(heaviest, m);
    }
  }
  v.lowest = lightest;
  v.abundantRange = heaviest - lightest;
  for (std::size_t i = 0; i < e.isoMasses.size(); ++i) {
    double const a = e.abundances[i] / sum;
    v.varianceAve += a * std::pow(e.isoMasses[i] - v.average, 2);
    v.varianceInt += a * std::pow(std::floor(e.isoMasses[i] + 0.5) - v.integerAverage, 2);
  }
  return v;
}

}  // namespace qarn::algorithm::test
