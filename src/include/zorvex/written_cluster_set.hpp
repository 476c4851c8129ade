#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace qarn::zvx {

/// The cluster ids already written into the cluster table of one ".features" file. Ids below the
/// dense bound are kept in a flag vector, others in a hash set, so sparse or huge ids cost no
/// memory beyond their count.
class WrittenClusterSet {
public:
  /// `denseBound`: ids below it use the flag vector.
  explicit WrittenClusterSet(std::uint64_t denseBound) : dense_(denseBound, 0) {}

  bool contains(std::uint64_t id) const { return id < dense_.size() ? dense_[id] != 0 : sparse_.count(id) != 0; }
  /// Marks `id` written.
  void insert(std::uint64_t id) {
    if (id < dense_.size()) {
      dense_[id] = 1;
    } else {
      sparse_.insert(id);
    }
  }

private:
  std::vector<std::uint8_t> dense_;
  std::unordered_set<std::uint64_t> sparse_;
};

}  // namespace qarn::zvx
