#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Open clusters grouped by their last frame (rtMax), oldest first, so that closing takes whole
/// buckets instead of sorting every open cluster. A cluster is entered again each time its
/// rtMax grows; entries whose cluster has moved on (or closed) are skipped when a bucket is
/// taken.
class CloseBuckets {
public:
  using Bucket = std::vector<std::uint32_t>;

  /// Bucket key of an rtMax value; NaN sorts first (it never satisfies the keep-open test).
  static double keyOf(double rtMax) { return rtMax != rtMax ? -std::numeric_limits<double>::infinity() : rtMax; }

  void add(double rtMax, std::uint32_t slot) { bucket(keyOf(rtMax)).push_back(slot); }

  /// The bucket of key `key` (created when missing); stays valid until it is popped or cleared.
  // Inline: called per peak that extends a cluster.
  Bucket& bucket(double key) {
    if (last_ == nullptr || !(key == lastKey_)) {
      last_ = &buckets_[key];
      lastKey_ = key;
    }
    return *last_;
  }

  bool empty() const { return buckets_.empty(); }
  double frontKey() const { return buckets_.begin()->first; }
  Bucket& front() { return buckets_.begin()->second; }
  void popFront() {
    if (last_ == &buckets_.begin()->second) last_ = nullptr;
    buckets_.erase(buckets_.begin());
  }
  void clear() {
    buckets_.clear();
    last_ = nullptr;
  }

private:
  std::map<double, Bucket> buckets_;
  Bucket* last_ = nullptr;
  double lastKey_ = 0.0;
};

}  // namespace qarn::algorithm::timsclustering
