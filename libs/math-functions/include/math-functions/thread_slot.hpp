#pragma once

#include <array>
#include <cstdint>

namespace qarn::math::detail {

/// Returns a process-wide unique, never reused owner id (never 0).
std::uint64_t nextThreadSlotId();

/// A per-thread value owned by one object: each thread sees its own value, created
/// value-initialised on the thread's first access. Values live in a small direct-mapped table
/// per thread keyed by a unique owner id, so access costs no lock and no lookup structure, and
/// nothing is left behind when the owner dies (a new owner never sees an old owner's value).
/// Two owners whose ids share a table slot may evict each other's value on a thread; the value
/// must therefore be a hint that can be lost (a search start), never state.
/// A copy is a new owner and starts with fresh values.
template <class T>
class ThreadSlot {
public:
  ThreadSlot() : id_(nextThreadSlotId()) {}
  ThreadSlot(ThreadSlot const&) : id_(nextThreadSlotId()) {}
  ThreadSlot& operator=(ThreadSlot const&) {
    id_ = nextThreadSlotId();
    return *this;
  }

  /// This thread's value for this owner.
  T& local() const {
    Entry& e = table()[id_ % kSlots];
    if (e.owner != id_) {
      e.owner = id_;
      e.value = T{};
    }
    return e.value;
  }

private:
  struct Entry {
    std::uint64_t owner = 0;
    T value{};
  };
  static constexpr std::uint64_t kSlots = 64;
  static std::array<Entry, kSlots>& table() {
    thread_local std::array<Entry, kSlots> t;
    return t;
  }

  std::uint64_t id_;
};

}  // namespace qarn::math::detail
