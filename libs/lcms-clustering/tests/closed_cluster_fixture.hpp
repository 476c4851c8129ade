#pragma once
// Hand-made closed clusters for the tests of the steps that split or merge closed clusters: raw
// peaks in stream order, clusters accumulated from them, and reproducible Gaussian draws.
#include <lcms-clustering/detail/mz_population_split.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace qarn::algorithm::timsclustering::tc_detail {

using Peak = TimsCluster::TimsPeak;

/// Standard normal draws by Box-Muller on a fixed generator, so that every platform draws the
/// same, and the uniform draws they are made of.
class GaussianDraws {
public:
  explicit GaussianDraws(std::uint32_t seed) : gen_(seed) {}
  double operator()() {
    return std::sqrt(-2.0 * std::log(uniform_(gen_))) * std::cos(6.283185307179586 * uniform_(gen_));
  }
  double uniform() { return uniform_(gen_); }

private:
  std::mt19937 gen_;
  std::uniform_real_distribution<double> uniform_{1e-12, 1.0};
};

/// The peaks in stream order (by frame, then descending mobility), as a closed cluster holds them.
inline std::vector<Peak> streamOrdered(std::vector<Peak> peaks) {
  std::stable_sort(peaks.begin(), peaks.end(), [](Peak const& a, Peak const& b) {
    return a.indexRt < b.indexRt || (a.indexRt == b.indexRt && a.mobility > b.mobility);
  });
  return peaks;
}

/// A closed cluster of the given peaks in stream order.
inline TimsCluster clusterOf(std::vector<Peak> peaks) {
  TimsCluster c;
  c.peaks = streamOrdered(std::move(peaks));
  accumulateAfresh(c);
  return c;
}

inline std::vector<Peak> operator+(std::vector<Peak> a, std::vector<Peak> const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace qarn::algorithm::timsclustering::tc_detail
