#pragma once

// An element's derived values worked out from its isotope list alone (masses and abundances as
// stored), for tests that must not take them from the element itself.

#include <chemicaltools/element.hpp>

namespace qarn::algorithm::test {

struct TableValues {
  double average = 0.0;         ///< abundance-weighted mean mass (abundances normalised)
  double lowest = 0.0;          ///< lightest isotope of positive abundance
  double mostAbundant = 0.0;    ///< mass of the first most abundant isotope
  double integerAverage = 0.0;  ///< abundance-weighted mean nominal mass
  double varianceAve = 0.0;
  double varianceInt = 0.0;
  double abundantRange = 0.0;  ///< heaviest minus lightest isotope of positive abundance
};

TableValues valuesOf(Element const& e);

}  // namespace qarn::algorithm::test
