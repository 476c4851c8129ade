#pragma once

#include <denoising/noise_intensity_distribution_properties.hpp>

#include <boost/accumulators/accumulators.hpp>
#include <boost/accumulators/statistics/count.hpp>
#include <boost/accumulators/statistics/extended_p_square.hpp>
#include <boost/accumulators/statistics/stats.hpp>
#include <boost/accumulators/statistics/sum.hpp>

#include <array>
#include <cstddef>

namespace qarn::algorithm {

/// Running statistics of noise intensities: sample count, sample sum and an extended P-square
/// estimator (nine markers) of the 0.5, 0.9 and 0.95 quantiles, whose estimates are the marker
/// heights 2, 4 and 6. The probabilities are the single-precision values widened to double, as
/// the denoiser has always used them. Constant size: adding a sample allocates nothing.
class NoiseStatistics {
public:
  static constexpr std::array<float, 3> probabilitiesAsFloat{0.5f, 0.9f, 0.95f};
  static constexpr std::array<double, 3> probabilities{double{probabilitiesAsFloat[0]},
                                                       double{probabilitiesAsFloat[1]},
                                                       double{probabilitiesAsFloat[2]}};

  NoiseStatistics() : accumulator_(boost::accumulators::extended_p_square_probabilities = probabilities) {}

  void add(double intensity) { accumulator_(intensity); }

  std::size_t count() const { return boost::accumulators::count(accumulator_); }
  double sum() const { return boost::accumulators::sum(accumulator_); }
  /// sum / count: not a number without samples.
  double mean() const { return sum() / static_cast<double>(count()); }
  /// The estimate for probabilities[k] (marker height 2(k + 1)); 0 before the first sample.
  double quantileEstimate(std::size_t k) const { return boost::accumulators::extended_p_square(accumulator_)[k]; }

  NoiseIntensityDistributionProperties properties() const {
    return NoiseIntensityDistributionProperties{mean(), quantileEstimate(0), quantileEstimate(1)};
  }

private:
  using Stats = boost::accumulators::stats<boost::accumulators::tag::count, boost::accumulators::tag::sum,
                                           boost::accumulators::tag::extended_p_square>;
  boost::accumulators::accumulator_set<double, Stats> accumulator_;
};

}  // namespace qarn::algorithm
