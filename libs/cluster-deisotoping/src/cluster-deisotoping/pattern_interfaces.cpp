/*
 * Defines two out-of-line destructors and a fillPattern that goes through getPattern and replaces
 * whatever the output pattern held before.
 */
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

namespace qarn::algorithm::cluster_deisotoping {

MzPredictor::~MzPredictor() = default;

void PatternSource::fillPattern(IsotpPattern& out, double mz, std::int32_t charge,
                                std::vector<float> const* intensities, bool additionalElements) {
  out = getPattern(mz, charge, intensities, additionalElements);
}

PatternSource::~PatternSource() = default;

}  // namespace qarn::algorithm::cluster_deisotoping
