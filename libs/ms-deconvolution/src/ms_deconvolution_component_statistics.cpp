/*
 * Computes the summed intensity of a component and two mean m/z values in a single pass over its
 * peaks. The average weights each peak by its intensity, the centroid by the square root of it,
 * which gives weak peaks more influence.
 */
#include <ms-deconvolution/ms_deconvolution_component_statistics.hpp>

#include <ms-deconvolution/ms_deconvolution_component.hpp>

#include <cmath>

namespace qarn::algorithm {

MsDeconvolutionComponentStatistics::MsDeconvolutionComponentStatistics(MsDeconvolutionComponent const& component) {
  float sum = 0.0f;
  double weighted = 0.0;
  double weights = 0.0;
  double rootWeighted = 0.0;
  double rootWeights = 0.0;
  for (auto const& peak : component.getPeaks()) {
    auto const row = peak.getRow();
    float const intensity = row.get<tags::Intensity>();
    double const mz = row.get<tags::MZ>();
    double const root = std::sqrt(static_cast<double>(intensity));
    sum += intensity;
    weighted += static_cast<double>(intensity) * mz;
    // Summed again in double, so that the average is not divided by a total rounded to float.
    weights += static_cast<double>(intensity);
    rootWeighted += root * mz;
    rootWeights += root;
  }
  sumIntensity = sum;
  // Intensities 9 at m/z 500 and 1 at 501 give an average of 500.1 and a centroid of 500.25.
  // Without peaks both are 0 / 0, that is NaN.
  averageMz = weighted / weights;
  centroidMz = rootWeighted / rootWeights;
}

}  // namespace qarn::algorithm
