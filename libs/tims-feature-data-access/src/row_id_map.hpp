#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace qarn::io::timsfeature {

/// Producer ids (cluster, feature or precursor ids) to the row ids of their stored rows. The ids a
/// run produces are mostly dense from 0 on: those are held in a vector indexed by the id, the
/// others (negative, or far beyond the ids held) in a hash map; an id that the vector reaches,
/// when it is set or when the vector grows, is held in the vector (unless its row id is the
/// vector's marker of a free slot). Setting an id again replaces its row id.
class RowIdMap {
public:
  void clear();
  void set(std::int64_t id, std::int64_t rowId);
  /// The row id of `id`, or null when it has none.
  std::int64_t const* find(std::int64_t id) const;

private:
  /// Marks a slot of the vector that holds no row id; that row id itself goes to the hash map.
  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  /// Ids below this bound are held densely; it grows with the ids held.
  std::size_t denseBound() const;
  /// Makes the vector at least `size` long and moves the ids it now reaches into it.
  void grow(std::size_t size);

  std::vector<std::int64_t> dense_;
  std::unordered_map<std::int64_t, std::int64_t> sparse_;
  std::size_t count_ = 0;
  /// Entries of the hash map whose row id is kNone (the only ones it may hold inside the vector).
  std::size_t marked_ = 0;
};

}  // namespace qarn::io::timsfeature
