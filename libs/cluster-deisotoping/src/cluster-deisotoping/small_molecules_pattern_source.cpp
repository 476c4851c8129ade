#include <cluster-deisotoping/small_molecules_pattern_source.hpp>

#include <cluster-deisotoping/charge_conversion.hpp>
#include <cluster-deisotoping/isotope_pattern_file.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/small_molecules_mz_predictor.hpp>

#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

namespace bgi = boost::geometry::index;

std::int32_t absOf(std::int32_t charge) { return static_cast<std::int32_t>(std::llabs(charge)); }

/// The largest absolute charge at which halogen-like patterns (and the isotope distances they
/// add, such as the 1.997 of 37Cl and 81Br) are offered. Chlorine and bromine compounds are seen
/// at charge 1 and 2 alike; without their patterns and distances at charge 2 such a compound
/// reads as charge 1, or from its strong M+2 peak as monoisotopic. From charge 3 on, small
/// molecules are rare and a halogen-like pattern would mostly explain a lower charge's envelope.
constexpr std::int32_t kHalogenPatternsMaxCharge = 2;

bool halogenPatternsAt(std::int32_t charge) { return charge != 0 && absOf(charge) <= kHalogenPatternsMaxCharge; }

}  // namespace

SmallMoleculesPatternSource::SmallMoleculesPatternSource(PatternParameters const& parameters) {
  std::vector<IsotpPattern> all;
  std::vector<IsotpPattern> nonHalogen;
  readPatterns(parameters, all, nonHalogen);
  IsotpPattern::calcPatternIntervals(all, parameters);
  m_allTrees = buildTrees6(all, parameters);
  m_allSearchIntervals = calcIntervals(all, parameters);
  // The intervals of the non-halogen-like patterns are computed among these alone.
  IsotpPattern::calcPatternIntervals(nonHalogen, parameters);
  m_nonHalogenTrees = buildTrees6(nonHalogen, parameters);
  m_nonHalogenSearchIntervals = calcIntervals(nonHalogen, parameters);
}

IsotpPattern SmallMoleculesPatternSource::getPattern(double mz, std::int32_t charge,
                                                     std::vector<float> const* intensities, bool) {
  if (intensities == nullptr) throwLogic("in getPattern: intensities ptr is null");
  PatternTreeList const& list = halogenPatternsAt(charge) ? m_allTrees : m_nonHalogenTrees;
  if (list.empty()) throwProcessing("noPatternTrees", std::string());
  PatternTree const& tree = list[nearestWindow(list, massOfMz(mz, charge))].second;

  std::size_t const used = std::min<std::size_t>(intensities->size(), 6);
  double sumOfSquares = 0.0;
  for (std::size_t i = 0; i < used; ++i) {
    sumOfSquares += static_cast<double>((*intensities)[i]) * static_cast<double>((*intensities)[i]);
  }
  double const norm = std::sqrt(sumOfSquares);
  float const scale = norm < 1e-9 ? 1.0f : static_cast<float>(1.0 / norm);
  std::array<float, 6> query{};
  for (std::size_t i = 0; i < used; ++i) query[i] = (*intensities)[i] * scale;

  if (tree.empty()) throwProcessing("emptyPatternTree", std::string());
  // The query hands out a copy that lives only as long as the query: it is moved out at once.
  std::optional<PatternTreeValue> hit;
  tree.query(bgi::nearest(pointOf(query), 1), boost::make_function_output_iterator(
                                                   [&hit](PatternTreeValue const& value) { hit = value; }));
  if (!hit) throwProcessing("emptyPatternTree", std::string());

  IsotpPattern result;
  PatternMasses& found = hit->second;
  std::array<float, 6> const coordinates = coordinatesOf(hit->first);
  result.intensities.assign(coordinates.begin(), coordinates.end());
  result.intensities.resize(found.masses.size(), 0.0f);
  result.masses = std::move(found.masses);
  result.intervals = std::move(found.intervals);
  result.maxPeakIndex = found.maxPeakIndex;
  result.rowIndex = 0;
  result.convertToCharge(charge);
  return result;
}

std::shared_ptr<MzPredictor> SmallMoleculesPatternSource::getPredictor(double mz, std::int32_t charge,
                                                                       double tolerance) {
  SearchIntervalList const& list = halogenPatternsAt(charge) ? m_allSearchIntervals : m_nonHalogenSearchIntervals;
  if (list.empty()) throwLogic("in getPredictor: searchIntervals empty");
  auto const& intervals = list[nearestWindow(list, massOfMz(mz, charge))].second;
  return std::make_shared<SmallMoleculesMzPredictor>(mz, tolerance, absOf(charge), intervals);
}

bool SmallMoleculesPatternSource::multiplePatterns(bool) const { return true; }

bool SmallMoleculesPatternSource::additionalElementsAvailable() const { return false; }

std::shared_ptr<PatternSource> SmallMoleculesPatternSource::clone() const {
  return std::shared_ptr<PatternSource>(new SmallMoleculesPatternSource(*this));
}

}  // namespace qarn::algorithm::cluster_deisotoping
