#include "row_id_map.hpp"

#include <algorithm>

namespace qarn::io::timsfeature {

void RowIdMap::clear() {
  dense_.clear();
  sparse_.clear();
  count_ = 0;
  marked_ = 0;
}

std::size_t RowIdMap::denseBound() const {
  // At most a few slots per id held, so that a few huge ids cannot make the vector large.
  return 4 * count_ + 1024;
}

void RowIdMap::grow(std::size_t size) {
  dense_.resize(std::max(size, 2 * dense_.size()), kNone);
  // The ids that the vector reaches now move into it: inside the vector, the hash map holds only
  // ids whose row id is the marker itself.
  for (auto it = sparse_.begin(); it != sparse_.end();) {
    if (it->first >= 0 && static_cast<std::uint64_t>(it->first) < dense_.size() && it->second != kNone) {
      dense_[static_cast<std::size_t>(it->first)] = it->second;
      it = sparse_.erase(it);
    } else {
      ++it;
    }
  }
}

void RowIdMap::set(std::int64_t id, std::int64_t rowId) {
  bool const inVector = id >= 0 && static_cast<std::uint64_t>(id) < dense_.size();
  if (rowId != kNone && (inVector || (id >= 0 && static_cast<std::uint64_t>(id) < denseBound()))) {
    auto const slot = static_cast<std::size_t>(id);
    if (!inVector) grow(slot + 1);
    if (marked_ > 0 && sparse_.erase(id) != 0) {
      --count_;
      --marked_;
    }
    if (dense_[slot] == kNone) ++count_;
    dense_[slot] = rowId;
    return;
  }
  if (inVector && dense_[static_cast<std::size_t>(id)] != kNone) {
    dense_[static_cast<std::size_t>(id)] = kNone;
    --count_;
  }
  auto const [it, inserted] = sparse_.try_emplace(id, rowId);
  if (inserted) {
    ++count_;
  } else {
    if (it->second == kNone) --marked_;
    it->second = rowId;
  }
  if (rowId == kNone) ++marked_;
}

std::int64_t const* RowIdMap::find(std::int64_t id) const {
  if (id >= 0 && static_cast<std::uint64_t>(id) < dense_.size()) {
    std::int64_t const& rowId = dense_[static_cast<std::size_t>(id)];
    if (rowId != kNone) return &rowId;
    if (marked_ == 0) return nullptr;
  }
  if (sparse_.empty()) return nullptr;
  auto const found = sparse_.find(id);
  return found == sparse_.end() ? nullptr : &found->second;
}

}  // namespace qarn::io::timsfeature
