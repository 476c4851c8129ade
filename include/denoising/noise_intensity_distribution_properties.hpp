#pragma once

namespace qarn::algorithm {

/// The noise statistics of the LC-MS online denoiser at the moment a spectrum was emitted.
struct NoiseIntensityDistributionProperties {
  /// Mean of the noise samples so far (not a number while there are none).
  double meanIntensity = 0.0;
  /// Estimate of the 0.5 quantile of the noise intensities.
  double medianIntensity = 0.0;
  /// Estimate of the 0.9 quantile of the noise intensities.
  double quantile90Intensity = 0.0;
};

}  // namespace qarn::algorithm
