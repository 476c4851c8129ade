/*
 * Hands out pattern sources by parameter set from one static cache that all callers share. A
 * lookup in get either finds a stored source or builds one for the substance class and stores it;
 * in both cases the caller receives a clone, not the cached pointer. KeyLess decides which
 * parameter sets share an entry, so a field it does not compare cannot tell two sets apart.
 */
#include <cluster-deisotoping/pattern_factory.hpp>

#include <cluster-deisotoping/averagine_pattern_source.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include <boost/icl/concept/interval.hpp>

#include <optional>
#include <tuple>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {

std::mutex PatternFactory::m_mutex;
std::map<PatternParameters, std::shared_ptr<PatternSource>, PatternFactory::KeyLess> PatternFactory::m_data;

namespace {

/// The smallest and the largest charge of the range; none for an empty range.
std::optional<std::pair<int, int>> containedCharges(boost::icl::discrete_interval<int> const& range) {
  // An empty interval has no first or last element, so it is sorted out before these are asked
  // for.
  if (boost::icl::is_empty(range)) return std::nullopt;
  return std::make_pair(boost::icl::first(range), boost::icl::last(range));
}

}  // namespace

bool PatternFactory::KeyLess::operator()(PatternParameters const& a, PatternParameters const& b) const {
  auto const key = [](PatternParameters const& p) {
    return std::tie(p.mzRangesStart, p.mzRangesEnd, p.mzRangesWindowSize, p.mzRangesTreeStep, p.mzRangesIntervalsStep,
                    p.patternMzStep, p.halogenDelta, p.elementsLower, p.elementsUpper);
  };
  if (a.substanceClass != b.substanceClass) return a.substanceClass < b.substanceClass;
  auto const chargesA = containedCharges(a.chargeRange);
  auto const chargesB = containedCharges(b.chargeRange);
  // Ranges compare by the charges they contain, not by how their bounds are written: [1, 4) and
  // [1, 3] both give (1, 3) and share an entry.
  if (chargesA != chargesB) return chargesA < chargesB;  // none sorts first
  if (a.polarity != b.polarity) return a.polarity < b.polarity;
  if (a.maxIsotopePatternError < b.maxIsotopePatternError) return true;
  if (b.maxIsotopePatternError < a.maxIsotopePatternError) return false;
  if (a.isotopePatternsFile != b.isotopePatternsFile) return a.isotopePatternsFile < b.isotopePatternsFile;
  return key(a) < key(b);
}

std::shared_ptr<PatternSource> PatternFactory::get(PatternParameters const& parameters) {
  // Held during construction too, so threads asking for the same new parameters build the source
  // once.
  std::lock_guard<std::mutex> const lock(m_mutex);
  auto const found = m_data.find(parameters);
  if (found != m_data.end()) return found->second->clone();
  // Built before it is entered: a failing construction leaves the cache as it was.
  std::shared_ptr<PatternSource> source = parameters.substanceClass == SubstanceClass::SmallMolecules
                                              ? buildSmallMoleculesSource(parameters)
                                              : std::make_shared<AveraginePatternSource2>(parameters);
  auto const entered = m_data.emplace(parameters, std::move(source)).first;
  return entered->second->clone();
}

}  // namespace qarn::algorithm::cluster_deisotoping
