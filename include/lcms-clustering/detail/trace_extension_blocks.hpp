#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::clustering {

/// Divides the peak positions of one spectrum into contiguous blocks that no window of an open
/// cluster crosses, so that the clusters of different blocks can be extended at the same time.
///
/// Extending a cluster reads and clears the availability marks of its window [lo, hi) only, so
/// clusters whose windows share no position commute. A boundary p (between positions p - 1 and
/// p) is a cut when no window holds both p - 1 and p, i.e. no window has lo < p < hi; every
/// non-empty window then lies inside one block, and the clusters of one block, extended in
/// their age order, give what the age order over all clusters gives.
class TraceExtensionBlocks {
public:
  /// Starts a spectrum of `peaks` positions with no window marked. Reuses the storage.
  void reset(std::size_t peaks);

  /// Records window [lo, hi) (lo <= hi <= peaks): the boundaries strictly inside it are no cuts.
  /// Safe to call from several threads at once for the same spectrum.
  void markWindow(std::size_t lo, std::size_t hi) {
    for (std::size_t p = lo + 1; p < hi; ++p) std::atomic_ref<unsigned char>(crossed_[p]).store(1, std::memory_order_relaxed);
  }

  /// Divides the positions into at most `blocks` blocks of about equal size (at least one),
  /// each boundary moved up to the next cut; called after every window is marked.
  void divide(std::size_t blocks);

  std::size_t blockCount() const { return cuts_.size() - 1; }
  /// The first position of block b; blockBegin(blockCount()) is the peak count.
  std::size_t blockBegin(std::size_t b) const { return cuts_[b]; }

private:
  std::size_t peaks_ = 0;
  /// One entry per boundary 0..peaks: 1 when a window crosses it.
  std::vector<unsigned char> crossed_;
  /// The block boundaries: 0, the cuts chosen, then the peak count.
  std::vector<std::uint32_t> cuts_;
};

}  // namespace qarn::algorithm::clustering
