#pragma once

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// Which isotopes of a candidate must correlate with the seed.
enum class CorrelationCriterion : std::int32_t {
  CorEssentialFraction = 0,     ///< a fraction of the essential isotopes
  CorThreshExpected = 1,        ///< isotopes expected above the correlation threshold
  CorThreshReal = 2,            ///< isotopes measured above the correlation threshold
  CorThreshRealAndExpected = 3  ///< isotopes expected and measured above it
};

}  // namespace qarn::algorithm::cluster_deisotoping
