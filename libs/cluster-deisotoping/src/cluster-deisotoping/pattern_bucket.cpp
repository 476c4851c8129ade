#include <cluster-deisotoping/pattern_bucket.hpp>

#include <cluster-deisotoping/additional_elements.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>
#include <cluster-deisotoping/vector_pattern_bucket.hpp>

#include <chemicaltools/averagepatterns/averagine.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>
#include <chemicaltools/singleton_periodic_table.hpp>
#include <chemicaltools/sum_formula_conversion.hpp>
#include <sumformulaparser/sum_formula.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

// The pattern request of every bucket: emass peaks at charge 1. The resolution is not used by
// emass but is part of the request.
constexpr int kPatternCharge = 1;
constexpr double kBaseThreshold = 1e-4;
constexpr double kAlternativeThreshold = 0.01;
constexpr double kResolution = 15000.0;

/// The emass peaks of a composition: masses ascending, intensities relative to the strongest.
void calculatePeaks(AtomComposition_t const& composition, double threshold, std::vector<double>& masses,
                    std::vector<double>& intensities) {
  masses.clear();
  intensities.clear();
  SimulateIsotopePatternPeaks const simulate(composition);
  simulate(masses, intensities, kPatternCharge, threshold, kResolution, PatternCalculation::ROCKWOOD_EMASS);
}

/// True when at least one count of the composition rounds (halves upward, as the pattern
/// calculation rounds) to a whole atom. A composition without atoms has no isotope pattern; the
/// calculation would report a single peak of the empty molecule at mass 0.
bool hasAtoms(AtomComposition_t const& composition) {
  return std::any_of(composition.begin(), composition.end(),
                     [](auto const& entry) { return std::floor(entry.second + 0.5) >= 1.0; });
}

}  // namespace

PatternBucket::~PatternBucket() = default;

std::shared_ptr<PatternBucket const> PatternBucket::construct(double mass, PatternParameters const& parameters) {
  PerioTab const& table = SingletonPeriodicTable::GetPerioTab();
  sumformula::CSumFormula const lowerFormula(parameters.elementsLower, sumformula::MIXEDMODE);
  sumformula::CSumFormula const upperFormula(parameters.elementsUpper, sumformula::MIXEDMODE);
  AtomComposition_t const lower = SumFormulaConversion::toAtomComposition(lowerFormula, table);
  AtomComposition_t const upper = SumFormulaConversion::toAtomComposition(upperFormula, table);
  std::vector<std::int32_t> const lowerCounts = getCountsLower(lower, upper);
  checkElements(upper, parameters);

  if (!(mass > 0.0) || !std::isfinite(mass)) return nullptr;
  AtomComposition_t const averagine = exactAveragine(mass, parameters.substanceClass, table);
  if (!hasAtoms(averagine)) return nullptr;

  std::vector<double> masses;
  std::vector<double> intensities;
  calculatePeaks(averagine, kBaseThreshold, masses, intensities);
  if (masses.empty()) return nullptr;
  IsotpPattern base(masses, intensities, true, 0);

  std::vector<AtomComposition_t> compositions;
  getCompositions(averagine, upper, lowerCounts, compositions);
  // With every least count 0 the first composition is the averagine itself, whose pattern is the
  // base pattern; otherwise each enumerated composition carries additional elements and is an
  // alternative.
  bool const firstIsAveragine = std::all_of(lowerCounts.begin(), lowerCounts.end(), [](std::int32_t c) { return c == 0; });
  auto maxSize = static_cast<std::int32_t>(base.masses.size());
  std::vector<IsotpPattern> alternatives;
  for (std::size_t i = firstIsAveragine ? 1 : 0; i < compositions.size(); ++i) {
    calculatePeaks(compositions[i], kAlternativeThreshold, masses, intensities);
    if (masses.empty()) continue;
    maxSize = std::max(maxSize, static_cast<std::int32_t>(masses.size()));
    alternatives.emplace_back(masses, intensities, true, 0);
  }
  return std::make_shared<VectorPatternBucket const>(std::move(base), std::move(alternatives), maxSize);
}

}  // namespace qarn::algorithm::cluster_deisotoping
