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
  std::uint64_t const first = m_next;
  m_next += boxes.size();
  std::lock_guard<std::mutex> const lock(m_mutex);
  m_queue.push_back(Run{std::move(boxes), first});
  if (m_draining) return;
  m_draining = true;
  m_group.run([this] { drain(); });
}

void BoxTreeAhead::drain() {
  for (;;) {
    Run run;
    {
      std::lock_guard<std::mutex> const lock(m_mutex);
      if (m_queue.empty()) {
        m_draining = false;
        return;
      }
      run = std::move(m_queue.front());
      m_queue.pop_front();
    }
    try {
      for (std::size_t i = 0; i < run.boxes.size(); ++i) m_tree.insert(run.boxes[i], run.first + i);
    } catch (...) {
      // The runs behind a failed one are dropped with it: the index cannot be the built one.
      std::lock_guard<std::mutex> const lock(m_mutex);
      m_queue.clear();
      m_draining = false;
      throw;
    }
  }
}

BoxTreeAhead::tree_type BoxTreeAhead::take() {
  m_group.wait();
  m_next = 0;
  return std::exchange(m_tree, tree_type());
}

}  // namespace qarn::algorithm::cluster_deisotoping
