#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace qarn::algorithm::clustering {

/// Marks the peak positions of one spectrum that lie in the windows of more than one open
/// cluster.
///
/// Extending a cluster reads and clears the availability marks of its window [lo, hi) only. A
/// cluster whose window shares no position with another window therefore takes the same peak
/// whatever the order of the extensions; only the clusters with a shared position depend on one
/// another, and they keep their order of age among themselves.
class SharedWindowMarks {
public:
  /// Starts a spectrum of `peaks` positions with no window recorded. Reuses the storage.
  void reset(std::size_t peaks);

  /// Records window [lo, hi) (lo <= hi <= peaks). Safe to call from several threads at once for
  /// the same spectrum; the marks are read only after every window is recorded.
  void record(std::size_t lo, std::size_t hi) {
    for (std::size_t p = lo; p < hi; ++p)
      if (std::atomic_ref<unsigned char>(seen_[p]).exchange(1, std::memory_order_relaxed) != 0)
        std::atomic_ref<unsigned char>(shared_[p]).store(1, std::memory_order_relaxed);
  }

  /// Whether a position of [lo, hi) lies in another recorded window as well.
  bool shared(std::size_t lo, std::size_t hi) const {
    for (std::size_t p = lo; p < hi; ++p)
      if (shared_[p] != 0) return true;
    return false;
  }

private:
  /// One entry per position: 1 once a window holds it.
  std::vector<unsigned char> seen_;
  /// One entry per position: 1 once a second window holds it.
  std::vector<unsigned char> shared_;
};

}  // namespace qarn::algorithm::clustering
