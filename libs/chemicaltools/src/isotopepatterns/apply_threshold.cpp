#include <chemicaltools/isotopepatterns/apply_threshold.hpp>

#include <datastructures/indirect_sorter.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::algorithm {

void applyThreshold(double threshold, std::vector<double>& intensities, std::vector<double>& masses) {
  // The comparisons order NaN after every number, which keeps them strict weak orders (a plain
  // `>` or `<` with a NaN present is not, and the sort's behaviour would be undefined); on numbers
  // they are the plain `>` and `<`.
  auto const byIntensityDescending = [](double a, double b) { return a > b || (std::isnan(b) && !std::isnan(a)); };
  auto const byMassAscending = [](double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); };

  iterators::IndirectSorter const byIntensity(intensities.begin(), intensities.end(), byIntensityDescending);
  byIntensity.sortSameOrder(intensities.begin(), intensities.end());
  byIntensity.sortSameOrder(masses.begin(), masses.end());

  auto const firstDropped =
      std::partition_point(intensities.begin(), intensities.end(), [threshold](double v) { return v > threshold; });
  auto const kept = static_cast<std::size_t>(firstDropped - intensities.begin());
  intensities.resize(kept);
  masses.resize(kept);

  iterators::IndirectSorter const byMass(masses.begin(), masses.end(), byMassAscending);
  byMass.sortSameOrder(intensities.begin(), intensities.end());
  byMass.sortSameOrder(masses.begin(), masses.end());
}

}  // namespace qarn::algorithm
