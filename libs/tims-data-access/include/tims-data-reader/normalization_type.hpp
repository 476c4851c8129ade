#pragma once

namespace qarn::io::tims {

/// The intensity normalisation applied while a frame's scans are decoded.
enum class NormalizationType : int {
  Raw = 0,               ///< stored intensities unchanged
  Default = 1,           ///< the reader's default for the store's schema
  DutyCycle = 2,         ///< intensity x RampTime / AccumulationTime, truncated
  DutyCycleRounded = 3,  ///< intensity x RampTime / AccumulationTime + 0.5, truncated
  AccuTime100ms = 4      ///< intensity x 100 / AccumulationTime + 0.5, truncated (100 ms accumulation)
};

}  // namespace qarn::io::tims
