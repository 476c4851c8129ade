#include <cluster-deisotoping/pattern_factory.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping {

// The small-molecule source (measured patterns of the isotope-pattern file) is not built yet;
// this file is replaced when it is.
std::shared_ptr<PatternSource> PatternFactory::buildSmallMoleculesSource(PatternParameters const&) {
  QARN_THROW(std::runtime_error(
      "PatternFactory::get: the small-molecule pattern source (SmallMoleculesPatternSource) is not available yet; "
      "substanceClass \"small molecules\" cannot be deisotoped"));
}

}  // namespace qarn::algorithm::cluster_deisotoping
