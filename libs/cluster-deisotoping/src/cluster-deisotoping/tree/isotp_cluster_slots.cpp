/*
 * Keeps clusters by id, in a directly indexed list for ids that are low for the number stored and
 * in a map for the rest. A grown list can come to cover an id already in the map, so find and take
 * look in both.
 */
#include <cluster-deisotoping/isotp_cluster_slots.hpp>

#include <algorithm>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {

std::shared_ptr<IsotopeClusterBase> const* IsotpClusterSlots::find(std::uint64_t id) const {
  if (id < m_list.size() && m_list[id]) return &m_list[id];
  if (m_far.empty()) return nullptr;
  auto const found = m_far.find(id);
  return found == m_far.end() ? nullptr : &found->second;
}

void IsotpClusterSlots::add(std::uint64_t id, std::shared_ptr<IsotopeClusterBase> cluster) {
  // With nine clusters stored, the list grows for ids below 40 plus the slack. At least doubling
  // it keeps repeated growth cheap.
  if (id >= m_list.size() && id < 4 * static_cast<std::uint64_t>(m_count + 1) + kDenseSlack) {
    m_list.resize(std::max<std::uint64_t>(id + 1, 2 * static_cast<std::uint64_t>(m_list.size())));
  }
  if (id < m_list.size()) {
    m_list[id] = std::move(cluster);
  } else {
    m_far.emplace(id, std::move(cluster));
  }
  ++m_count;
}

std::shared_ptr<IsotopeClusterBase> IsotpClusterSlots::take(std::uint64_t id) {
  std::shared_ptr<IsotopeClusterBase> cluster;
  if (id < m_list.size() && m_list[id]) {
    cluster = std::exchange(m_list[id], nullptr);
  } else if (auto const found = m_far.find(id); found != m_far.end()) {
    cluster = std::move(found->second);
    m_far.erase(found);
  }
  if (cluster) --m_count;
  return cluster;
}

}  // namespace qarn::algorithm::cluster_deisotoping
