#include <zorvex/mini_features_converter.hpp>

namespace qarn::zvx {

template class MiniFeaturesConverter<FeatureFinder4d, qarn::algorithm::cluster_deisotoping::TimsInputClusterTable>;

}  // namespace qarn::zvx
