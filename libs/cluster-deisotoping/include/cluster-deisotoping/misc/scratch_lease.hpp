#pragma once

#include <optional>

namespace qarn::algorithm::cluster_deisotoping {

/// The buffers of type T that one thread's calls of a search step reuse from one call to the
/// next, so that the step allocates nothing once they have grown. A call holds them for its
/// duration; a call of the same thread that starts meanwhile (a task the thread runs while it
/// waits on the task pool) gets buffers of its own. Each T holds what its step leaves there, which
/// the step's next call must not read before it has written it.
template <class T>
class ScratchLease {
public:
  ScratchLease() {
    thread_local Slot slot;
    if (slot.busy) {
      m_value = &m_own.emplace();
      return;
    }
    slot.busy = true;
    m_busy = &slot.busy;
    m_value = &slot.value;
  }
  ~ScratchLease() {
    if (m_busy != nullptr) *m_busy = false;
  }
  ScratchLease(ScratchLease const&) = delete;
  ScratchLease& operator=(ScratchLease const&) = delete;

  T& get() { return *m_value; }

private:
  struct Slot {
    T value;
    bool busy = false;
  };
  std::optional<T> m_own;
  T* m_value = nullptr;
  bool* m_busy = nullptr;
};

}  // namespace qarn::algorithm::cluster_deisotoping
