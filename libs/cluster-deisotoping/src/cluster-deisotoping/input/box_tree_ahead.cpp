#include <cluster-deisotoping/input/box_tree_ahead.hpp>

#include <utility>

namespace qarn::algorithm::cluster_deisotoping {

BoxTreeAhead::~BoxTreeAhead() {
  // Left by an exception of the caller: the insertion's own failure no longer matters.
  try {
    m_group.wait();
  } catch (...) {
  }
}

void BoxTreeAhead::append(std::vector<box_type>&& boxes) {
  // One insertion at a time keeps the cluster order; its exception leaves with the wait.
  m_group.wait();
  m_boxes = std::move(boxes);
  std::uint64_t const first = m_next;
  m_next += m_boxes.size();
  m_group.run([this, first] {
    for (std::size_t i = 0; i < m_boxes.size(); ++i) m_tree.insert(index_type::box_entry(m_boxes[i], first + i));
  });
}

BoxTreeAhead::tree_type BoxTreeAhead::take() {
  m_group.wait();
  m_boxes.clear();
  m_next = 0;
  return std::exchange(m_tree, tree_type());
}

}  // namespace qarn::algorithm::cluster_deisotoping
