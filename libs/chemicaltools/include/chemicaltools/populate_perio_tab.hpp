#pragma once

#include <chemicaltools/element.hpp>

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

namespace qarn::algorithm {

/// Enters the 120 built-in elements (atomic numbers 1 to 118, then "D" and "T") with their listed
/// isotopes, abundances as stored (not normalised) and valences; a symbol already in the map keeps
/// its element.
void populatePerioTab(std::map<std::string, boost::shared_ptr<Element>>& atoms);

}  // namespace qarn::algorithm
