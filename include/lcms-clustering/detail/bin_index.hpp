#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Head of one list per m/z bin: bins below `flatLimit` live in an array that grows on demand
/// (and can be grown ahead, so that lists of different bins can be changed from different
/// threads); the rare bins above it live in a hash map. The lists themselves are threaded
/// through the table's slots.
class BinIndex {
public:
  static constexpr std::uint32_t npos = 0xFFFFFFFFu;
  static constexpr std::size_t flatLimit = std::size_t{1} << 22;

  std::uint32_t head(std::size_t key) const {
    if (key < flat_.size()) return flat_[key];
    if (key < flatLimit) return npos;
    auto const it = far_.find(key);
    return it == far_.end() ? npos : it->second;
  }

  // Inline: called per peak that moves a cluster to another bin.
  void setHead(std::size_t key, std::uint32_t slot) {
    if (key < flatLimit) {
      if (key >= flat_.size()) grow(key);
      flat_[key] = slot;
    } else if (slot == npos) {
      far_.erase(key);
    } else {
      far_[key] = slot;
    }
  }

  /// Makes every bin up to maxKey (below flatLimit) addressable without growth.
  void reserveUpTo(std::size_t maxKey) {
    if (maxKey < flatLimit && maxKey >= flat_.size()) grow(maxKey);
  }

  void clear() {
    flat_ = {};
    far_ = {};
  }

  /// Number of addressable bins and the list head of every bin that has one, in key order for
  /// the array part.
  template <class Visit>
  void forEachHead(Visit visit) const {
    for (std::size_t k = 0; k < flat_.size(); ++k)
      if (flat_[k] != npos) visit(k, flat_[k]);
    std::vector<std::size_t> keys;
    for (auto const& [k, s] : far_) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    for (std::size_t k : keys) visit(k, far_.at(k));
  }
  std::size_t binCount() const { return flat_.size() + far_.size(); }

private:
  void grow(std::size_t key) {
    std::size_t const wanted = std::min(flatLimit, std::max(key + 1, flat_.size() * 2));
    flat_.resize(wanted, npos);
  }

  std::vector<std::uint32_t> flat_;
  std::unordered_map<std::size_t, std::uint32_t> far_;
};

}  // namespace qarn::algorithm::timsclustering
