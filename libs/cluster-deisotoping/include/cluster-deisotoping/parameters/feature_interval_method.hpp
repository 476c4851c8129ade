#pragma once

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// How the retention-time and mobility intervals of a feature are taken.
enum class FeatureIntervalMethod : std::int32_t {
  BoundingBox = 0,  ///< the bounding box of its isotopes
  FWHM = 1          ///< the scaled full width at half maximum of its most intense isotope
};

}  // namespace qarn::algorithm::cluster_deisotoping
