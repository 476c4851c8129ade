#pragma once

namespace qarn::algorithm {

/// One isotope as the built-in table and the extension file supply it.
struct IsotopeBase {
  double mass = 0.0;       ///< exact mass in unified atomic mass units
  double abundance = 0.0;  ///< relative abundance (mole fraction)
};

}  // namespace qarn::algorithm
