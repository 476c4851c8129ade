/*
 * Sizes a bit set and counts, for each of its words, the set bits in the words before it.
 */
#include <lcms-clustering/detail/serial_position_set.hpp>

namespace qarn::algorithm::timsclustering {

void SerialPositionSet::reset(std::size_t positions) { words_.assign((positions + 63) / 64, 0); }

void SerialPositionSet::countRanks() {
  ranks_.resize(words_.size());
  std::uint32_t below = 0;
  for (std::size_t w = 0; w < words_.size(); ++w) {
    // Words with 3, 0 and 2 set bits get ranks 0, 3 and 3.
    ranks_[w] = below;
    below += static_cast<std::uint32_t>(std::popcount(words_[w]));
  }
}

}  // namespace qarn::algorithm::timsclustering
