/*
 * Builds the source that PatternFactory::get caches for small molecules, passing the parameters to
 * its constructor unchanged.
 */
#include <cluster-deisotoping/pattern_factory.hpp>

#include <cluster-deisotoping/small_molecules_pattern_source.hpp>

namespace qarn::algorithm::cluster_deisotoping {

std::shared_ptr<PatternSource> PatternFactory::buildSmallMoleculesSource(PatternParameters const& parameters) {
  return std::make_shared<SmallMoleculesPatternSource>(parameters);
}

}  // namespace qarn::algorithm::cluster_deisotoping
