/*
 * Estimates the isotope pattern of a substance from its mass and class alone: the mass is
 * expressed as a multiple of an average repeating unit, and the resulting composition is fed to
 * the peak simulator. Both pattern functions turn m/z and charge into a mass, run the same
 * simulation and differ in what follows: one thins the peaks behind the top, the other packs all
 * simulated peaks into a table.
 */
#include <chemicaltools/averagepatterns/averagine.hpp>

#include <chemicaltools/isotopepatterns/apply_threshold.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>

#include <qarn/diag/throw.hpp>

#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {

namespace {

struct UnitCount {
  char const* symbol;
  double count;
};

constexpr UnitCount peptideUnit[] = {{"C", 4.9384}, {"H", 7.7583}, {"N", 1.3577}, {"O", 1.4773}, {"S", 0.0417}};
constexpr UnitCount glycanUnit[] = {{"C", 6.0}, {"H", 10.0}, {"N", 0.3}, {"O", 5.0}};
constexpr UnitCount oligonucleotideUnit[] = {{"C", 9.81}, {"H", 12.313}, {"N", 3.69}, {"O", 6.0}, {"P", 1.0}};

constexpr double patternResolution = 15000.0;

// Multiplies by the absolute charge without correcting for charge carriers, so m/z 500 at charge
// -2 gives 1000; charge 0 means the m/z already is the mass.
double massOf(double mz, int charge) { return charge != 0 ? mz * std::abs(static_cast<double>(charge)) : mz; }

void simulate(std::vector<double>& mz, std::vector<double>& intensities, double mass, int charge, double threshold,
              SubstanceClass::name substanceClass, PerioTab const& table) {
  SimulateIsotopePatternPeaks const simulator(exactAveragine(mass, substanceClass, table));
  simulator(mz, intensities, charge, threshold, patternResolution, PatternCalculation::ROCKWOOD_EMASS);
}

}  // namespace

// Returns fractional atom counts, unrounded, in the order of the unit's entries. A substance class
// without a unit gives an empty composition, while an element missing from the table throws.
AtomComposition_t exactAveragine(double mass, SubstanceClass::name substanceClass, PerioTab const& table) {
  double unitMass = 0.0;
  std::span<UnitCount const> unit;
  switch (substanceClass) {
    case SubstanceClass::Peptides:
      unitMass = 111.125;
      unit = peptideUnit;
      break;
    case SubstanceClass::Glycans:
      unitMass = 162.0523;
      unit = glycanUnit;
      break;
    case SubstanceClass::Oligonucleotides:
      unitMass = 308.759;
      unit = oligonucleotideUnit;
      break;
    default:
      return {};
  }
  // For peptides a mass of 1111.25 makes 10 units, hence 49.384 C and 0.417 S.
  double const units = mass / unitMass;
  AtomComposition_t composition;
  composition.reserve(unit.size());
  for (UnitCount const& entry : unit) {
    auto element = table.GetConstElement(entry.symbol);
    if (!element) {
      QARN_THROW(std::invalid_argument(std::string("exactAveragine: the element table has no element '") +
                                       entry.symbol + "'"));
    }
    composition.emplace_back(std::move(element), entry.count * units);
  }
  return composition;
}

AverageIsotopePattern averageIsotopePatternWithThreshold(double mz, int charge, double threshold,
                                                         SubstanceClass::name substanceClass, PerioTab const& table) {
  std::vector<double> masses;
  std::vector<double> intensities;
  // Simulated with threshold 0 so that small peaks ahead of the top are not cut by the caller's
  // threshold.
  simulate(masses, intensities, massOf(mz, charge), charge, 0.0, substanceClass, table);
  if (masses.empty()) return AverageIsotopePattern();

  // The head (every peak up to the first most intense one) stays whole; only the tail is
  // thresholded.
  std::size_t top = 0;
  for (std::size_t i = 1; i < intensities.size(); ++i) {
    if (intensities[i] > intensities[top]) top = i;
  }
  // With intensities 5, 100, 40, 1 the top is index 1: the first two peaks stay and only 40 and 1
  // go to the threshold. A top at the last peak gives an empty tail.
  auto const tailStart = static_cast<std::ptrdiff_t>(top + 1);
  std::vector<double> tailMasses(masses.begin() + tailStart, masses.end());
  std::vector<double> tailIntensities(intensities.begin() + tailStart, intensities.end());
  applyThreshold(threshold, tailIntensities, tailMasses);
  masses.resize(top + 1);
  intensities.resize(top + 1);
  masses.insert(masses.end(), tailMasses.begin(), tailMasses.end());
  intensities.insert(intensities.end(), tailIntensities.begin(), tailIntensities.end());
  return AverageIsotopePattern(std::move(masses), std::move(intensities));
}

IsotopePattern::Table averagineIsotopePattern(double mz, int charge, SubstanceClass::name substanceClass,
                                              PerioTab const& table) {
  std::vector<double> masses;
  std::vector<double> intensities;
  simulate(masses, intensities, massOf(mz, charge), charge, 1e-5, substanceClass, table);
  // Sized before the vectors are moved from; one default entry per peak keeps the three columns
  // equally long.
  std::vector<IsotopePattern::MergedPeaksTable> merged(masses.size());
  IsotopePattern::Table pattern;
  pattern.setColumnVectors(std::move(masses), std::move(intensities), std::move(merged));
  return pattern;
}

}  // namespace qarn::algorithm
