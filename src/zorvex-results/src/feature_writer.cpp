/*
 * Instantiates the feature writer template for the TIMS and the LCMS cluster tables.
 */
#include <zorvex/feature_writer.hpp>

namespace qarn::zvx {

template class FeatureWriter<qarn::algorithm::cluster_deisotoping::TimsInputClusterTable>;
template class FeatureWriter<qarn::algorithm::cluster_deisotoping::LcmsInputClusterTable>;

}  // namespace qarn::zvx
