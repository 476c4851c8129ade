#pragma once

namespace qarn::algorithm {

class MsDeconvolutionComponent;

/// Summary of the peaks of one charge-state component: the summed intensity and two
/// intensity-weighted m/z values.
struct MsDeconvolutionComponentStatistics {
  MsDeconvolutionComponentStatistics() = default;
  MsDeconvolutionComponentStatistics(float sum, double average, double centroid)
      : sumIntensity(sum), averageMz(average), centroidMz(centroid) {}

  /// The summary of the component's peaks: the intensities summed in single precision, the
  /// intensity-weighted mean m/z and the mean m/z weighted by the square roots of the
  /// intensities. A component without peaks gives 0 and NaN, NaN.
  explicit MsDeconvolutionComponentStatistics(MsDeconvolutionComponent const& component);

  /// Sum of the peak intensities.
  float sumIntensity = 0.0f;
  /// Sum of intensity times m/z over the sum of intensities.
  double averageMz = 0.0;
  /// Sum of sqrt(intensity) times m/z over the sum of sqrt(intensity).
  double centroidMz = 0.0;
};

}  // namespace qarn::algorithm
