/*
 * Instantiates the converter for two pairs: 4D finder with TIMS table, 3D finder with LCMS table.
 */
#include <zorvex/mini_features_converter.hpp>

namespace qarn::zvx {

template class MiniFeaturesConverter<FeatureFinder4d, qarn::algorithm::cluster_deisotoping::TimsInputClusterTable>;
template class MiniFeaturesConverter<FeatureFinder3d, qarn::algorithm::cluster_deisotoping::LcmsInputClusterTable>;

}  // namespace qarn::zvx
