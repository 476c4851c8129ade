#pragma once

#include <cstdint>

namespace qarn::algorithm::timsclustering {

/// Intensity-weighted running mean and population variance of one dimension of a cluster.
struct RunningStatistic {
  double weightSum = 0.0;
  double mean = 0.0;
  std::uint64_t count = 0;
  /// Weighted sum of squared deviations divided by weightSum.
  double variance = 0.0;

  /// Accumulates value x with weight w (w > 0). The first value leaves the variance as it was.
  // Inline: called per peak.
  void add(double x, double w) {
    double const W = weightSum + w;
    weightSum = W;
    ++count;
    mean = (mean * (W - w) + w * x) / W;
    if (count > 1) {
      double const dx = x - mean;
      variance = dx * dx * w / (W - w) + variance * (W - w) / W;
    }
  }

  bool operator==(RunningStatistic const&) const = default;
};

}  // namespace qarn::algorithm::timsclustering
