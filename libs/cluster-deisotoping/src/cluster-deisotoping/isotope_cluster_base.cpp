/*
 * Defines the defaulted destructor out of line, in one source file.
 */
#include <cluster-deisotoping/isotope_cluster_base.hpp>

namespace qarn::algorithm::cluster_deisotoping {

IsotopeClusterBase::~IsotopeClusterBase() = default;

}  // namespace qarn::algorithm::cluster_deisotoping
