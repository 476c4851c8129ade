/*
 * Reads a component's correlation flag and throws while it is unset, so that an undecided
 * component does not pass as uncorrelated.
 */
#include <cluster-deisotoping/deisotoping2015/component_data.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

bool ComponentData::correlates() const {
  if (!correlatesFlag) QARN_THROW(std::logic_error("ComponentData::correlates: attribute not set"));
  return *correlatesFlag;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
