#include <lcms-clustering/detail/spectrum_mz_index.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qarn::algorithm::clustering {

void SpectrumMzIndex::build(std::span<double const> mz) {
  std::size_t const n = mz.size();
  buckets_ = n > 0 ? n : 1;
  base_ = n > 0 ? mz.front() : 0.0;
  double const range = n > 0 ? mz.back() - base_ : 0.0;
  // One bucket for a spectrum of one m/z (or a range too narrow to divide): the search then
  // covers the whole spectrum, as a plain lower bound does.
  scale_ = range > 0.0 ? static_cast<double>(buckets_) / range : 0.0;
  if (!std::isfinite(scale_)) scale_ = 0.0;
  start_.assign(buckets_ + 1, 0);
  // Count the peaks of every bucket one entry further on, then sum up: start_[b] is the number of
  // peaks in the buckets before b.
  for (double const x : mz) ++start_[bucketOf(x) + 1];
  for (std::size_t b = 1; b <= buckets_; ++b) start_[b] += start_[b - 1];
}

}  // namespace qarn::algorithm::clustering
