#pragma once

#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// The bytes that the deisotoping pools of the process (memory pools and the threads' recycling
/// pools) hold from the system right now, and the most they held since the last `resetPeak`:
/// for benchmarks and inspection. Counted when a pool takes or gives back a block or chunk, not
/// per request.
class PoolStatistics {
public:
  static void add(std::uint64_t bytes);
  static void remove(std::uint64_t bytes);
  static std::uint64_t bytes();
  static std::uint64_t peakBytes();
  /// Makes the current bytes the peak.
  static void resetPeak();
};

}  // namespace qarn::algorithm::cluster_deisotoping
