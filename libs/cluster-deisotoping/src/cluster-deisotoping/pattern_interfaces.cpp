#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

namespace qarn::algorithm::cluster_deisotoping {

MzPredictor::~MzPredictor() = default;

PatternSource::~PatternSource() = default;

}  // namespace qarn::algorithm::cluster_deisotoping
