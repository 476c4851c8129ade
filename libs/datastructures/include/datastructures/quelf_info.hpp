#pragma once

#include <string>
#include <vector>

namespace qarn::algorithm {

/// Mobility information of a precursor of a parallel-accumulation (QUELF) frame.
struct QuelfInfo {
  unsigned long parentFrameId = 0;
  double peakMobility = 0.0;
  double mobilityWindowLower = 0.0;
  double mobilityWindowUpper = 0.0;
  std::vector<unsigned long> msmsFrameIds;

  /// "QuelfInfo { parent frame id = 7, peak mobility = 0.900000, mobility window = [0.850000,0.950000]}"
  std::string toString() const;

  bool operator==(QuelfInfo const&) const = default;
};

}  // namespace qarn::algorithm
