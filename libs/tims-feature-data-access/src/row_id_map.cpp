#include "row_id_map.hpp"

#include <algorithm>

namespace qarn::io::timsfeature {

void RowIdMap::clear() {
  dense_.clear();
  sparse_.clear();
  count_ = 0;
}

std::size_t RowIdMap::denseBound() const {
  // At most a few slots per id held, so that a few huge ids cannot make the vector large.
  return 4 * count_ + 1024;
}

void RowIdMap::set(std::int64_t id, std::int64_t rowId) {
  if (id >= 0 && rowId != kNone && static_cast<std::uint64_t>(id) < denseBound()) {
    auto const slot = static_cast<std::size_t>(id);
    if (slot >= dense_.size()) dense_.resize(std::max(slot + 1, 2 * dense_.size()), kNone);
    // An id held in the hash map before the vector reached it moves into the vector.
    if (!sparse_.empty() && sparse_.erase(id) != 0) --count_;
    if (dense_[slot] == kNone) ++count_;
    dense_[slot] = rowId;
    return;
  }
  if (id >= 0 && static_cast<std::uint64_t>(id) < dense_.size() && dense_[static_cast<std::size_t>(id)] != kNone) {
    dense_[static_cast<std::size_t>(id)] = kNone;
    --count_;
  }
  if (sparse_.insert_or_assign(id, rowId).second) ++count_;
}

std::int64_t const* RowIdMap::find(std::int64_t id) const {
  if (id >= 0 && static_cast<std::uint64_t>(id) < dense_.size()) {
    std::int64_t const& rowId = dense_[static_cast<std::size_t>(id)];
    if (rowId != kNone) return &rowId;
  }
  if (sparse_.empty()) return nullptr;
  auto const found = sparse_.find(id);
  return found == sparse_.end() ? nullptr : &found->second;
}

}  // namespace qarn::io::timsfeature
