#pragma once

#include <cluster-deisotoping/isotope_cluster_base.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// The isotope clusters of a tree by id. The ids that a search hands out run densely from 0, so
/// they index a list, and finding, adding and dropping one costs neither a hash nor an
/// allocation once the list has grown to it. The list grows only to ids below four times the
/// stored count (plus kDenseSlack); an id beyond goes to a hash map, so that a few far ids cost
/// no more memory than their entries. Each id is in one place at most.
class IsotpClusterSlots {
public:
  /// Ids that the list may reach beyond four times the stored count.
  static constexpr std::uint64_t kDenseSlack = 1 << 16;

  /// The cluster stored under `id`, or null.
  std::shared_ptr<IsotopeClusterBase> const* find(std::uint64_t id) const;
  bool contains(std::uint64_t id) const { return find(id) != nullptr; }
  /// Stores `cluster` (not null) under `id`, which holds none.
  void add(std::uint64_t id, std::shared_ptr<IsotopeClusterBase> cluster);
  /// The cluster stored under `id`, which then holds none; null when it held none.
  std::shared_ptr<IsotopeClusterBase> take(std::uint64_t id);
  std::size_t size() const { return m_count; }

private:
  std::vector<std::shared_ptr<IsotopeClusterBase>> m_list;
  std::unordered_map<std::uint64_t, std::shared_ptr<IsotopeClusterBase>> m_far;
  std::size_t m_count = 0;
};

}  // namespace qarn::algorithm::cluster_deisotoping
