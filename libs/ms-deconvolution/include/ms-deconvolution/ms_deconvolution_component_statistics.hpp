#pragma once

namespace qarn::algorithm {

/// Summary of the peaks of one charge-state component: the summed intensity and two
/// intensity-weighted m/z values.
struct MsDeconvolutionComponentStatistics {
  MsDeconvolutionComponentStatistics() = default;
  MsDeconvolutionComponentStatistics(float sum, double average, double centroid)
      : sumIntensity(sum), averageMz(average), centroidMz(centroid) {}

  /// Sum of the peak intensities.
  float sumIntensity = 0.0f;
  /// Sum of intensity times m/z over the sum of intensities.
  double averageMz = 0.0;
  /// Sum of sqrt(intensity) times m/z over the sum of sqrt(intensity).
  double centroidMz = 0.0;
};

}  // namespace qarn::algorithm
