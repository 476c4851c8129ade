#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// A set of the serial positions of one frame's peaks, as a bitmap: the tasks that insert a
/// frame's groups touch and open clusters in an order of their own, and this set gives back the
/// serial order of those events, in time linear in the frame's peaks / 64 rather than a sort.
class SerialPositionSet {
public:
  /// Empties the set for positions below `positions`.
  void reset(std::size_t positions);

  void insert(std::uint32_t serial) { words_[serial >> 6] |= std::uint64_t{1} << (serial & 63); }

  /// Visits the positions of the set in ascending order.
  template <class Visit>
  void forEach(Visit visit) const {
    for (std::size_t w = 0; w < words_.size(); ++w)
      for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1)
        visit(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
  }

  /// Counts the positions below each word; rankOf holds from then on until the set changes.
  void countRanks();

  /// The number of positions of the set below `serial` (after countRanks).
  std::size_t rankOf(std::uint32_t serial) const {
    std::uint64_t const lower = (std::uint64_t{1} << (serial & 63)) - 1;
    return ranks_[serial >> 6] + static_cast<std::size_t>(std::popcount(words_[serial >> 6] & lower));
  }

private:
  std::vector<std::uint64_t> words_;
  std::vector<std::uint32_t> ranks_;
};

}  // namespace qarn::algorithm::timsclustering
