#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qarn::algorithm::clustering {

/// A bucket index over the ascending m/z values of one spectrum that answers lower-bound queries
/// with a short search inside one bucket instead of one over the whole spectrum. The buckets
/// divide [first m/z, last m/z] into about one bucket per peak; bucket b starts at the first peak
/// whose bucket is not below b. As a value's bucket never decreases when the value grows, every
/// peak before the start of x's bucket lies below x and every peak from the start of the next
/// bucket on lies above it, so the answer is always the one std::lower_bound over the whole
/// spectrum gives (also for x outside the spectrum, infinite or NaN).
class SpectrumMzIndex {
public:
  /// Indexes `mz` (ascending, finite); the index keeps no reference to it. Reuses its storage.
  void build(std::span<double const> mz);

  /// The first position in `mz` (the values the index was built from) whose value is not below
  /// x, or mz.size() when there is none. Inline: the clustering asks it twice per open cluster
  /// and spectrum.
  std::size_t lowerBound(std::span<double const> mz, double x) const {
    if (mz.empty()) return 0;
    std::size_t const b = bucketOf(x);
    auto const first = mz.begin();
    return static_cast<std::size_t>(std::lower_bound(first + start_[b], first + start_[b + 1], x) - first);
  }

private:
  /// The bucket of x: floor((x - base) * scale), 0 below (and for NaN), buckets_ - 1 above.
  std::size_t bucketOf(double x) const {
    double const v = (x - base_) * scale_;
    if (!(v >= 0.0)) return 0;
    if (v >= static_cast<double>(buckets_ - 1)) return buckets_ - 1;
    return static_cast<std::size_t>(v);
  }

  double base_ = 0.0;
  double scale_ = 0.0;
  std::size_t buckets_ = 1;
  /// buckets_ + 1 entries: the first position of every bucket, then the peak count.
  std::vector<std::uint32_t> start_;
};

}  // namespace qarn::algorithm::clustering
