#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// The raw peaks of one aggregate as columns of equal length, with the number of points counted
/// before the columns are filled (0 once the table is dropped).
template <class TResult>
struct PointTable3D {
  std::vector<float> rt;
  std::vector<float> mob;
  std::vector<float> intensity;
  std::vector<double> mz;
  std::uint64_t count = 0;

  /// Point indices ordered by retention time ascending, then mobility descending, m/z ascending
  /// and intensity descending (points equal in all four are interchangeable).
  std::vector<std::size_t> _getSortedIndices() const {
    std::vector<std::size_t> idx(rt.size());
    std::iota(idx.begin(), idx.end(), std::size_t{0});
    std::sort(idx.begin(), idx.end(), [this](std::size_t a, std::size_t b) {
      if (rt[a] != rt[b]) return rt[a] < rt[b];
      if (mob[a] != mob[b]) return mob[a] > mob[b];
      if (mz[a] != mz[b]) return mz[a] < mz[b];
      return intensity[a] > intensity[b];
    });
    return idx;
  }

  /// Drops every point and releases the storage.
  void release() {
    std::vector<float>().swap(rt);
    std::vector<float>().swap(mob);
    std::vector<float>().swap(intensity);
    std::vector<double>().swap(mz);
    count = 0;
  }

  /// Index of the first point of greatest intensity (a later one replaces it only when strictly
  /// greater); 0 for an empty table.
  std::size_t apex() const {
    std::size_t best = 0;
    for (std::size_t k = 1; k < intensity.size(); ++k)
      if (intensity[k] > intensity[best]) best = k;
    return best;
  }
};

}  // namespace qarn::algorithm::timsclustering
