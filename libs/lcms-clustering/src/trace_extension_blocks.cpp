#include <lcms-clustering/detail/trace_extension_blocks.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace qarn::algorithm::clustering {

void TraceExtensionBlocks::reset(std::size_t peaks) {
  peaks_ = peaks;
  crossed_.assign(peaks + 1, 0);
}

void TraceExtensionBlocks::divide(std::size_t blocks) {
  blocks = std::max<std::size_t>(1, std::min(blocks, std::max<std::size_t>(1, peaks_)));
  cuts_.clear();
  cuts_.push_back(0);
  for (std::size_t b = 1; b < blocks; ++b) {
    // The next cut at or above the even share, and above the previous boundary; none left: the
    // rest is one block.
    std::size_t p = std::max<std::size_t>(peaks_ * b / blocks, cuts_.back() + 1);
    while (p < peaks_ && crossed_[p]) ++p;
    if (p >= peaks_) break;
    cuts_.push_back(static_cast<std::uint32_t>(p));
  }
  cuts_.push_back(static_cast<std::uint32_t>(peaks_));
}

}  // namespace qarn::algorithm::clustering
