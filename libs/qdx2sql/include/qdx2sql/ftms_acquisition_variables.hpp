#pragma once

#include <cstdint>

namespace qarn::io {

/// The detection variables of a Fourier-transform acquisition of the older format.
struct FtmsAcquisitionVariables {
  /// Variable "DM": 1 = broadband, 0 = narrowband; -1 before it was read.
  std::int32_t detectionMethod = -1;
  /// Variable "MW_low": the lower mass of broadband detection.
  double lowMass = 0.0;
  /// Variable "TD": the size of the acquired data.
  std::int32_t dataSize = 0;
};

}  // namespace qarn::io
