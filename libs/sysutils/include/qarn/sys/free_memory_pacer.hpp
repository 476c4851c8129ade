#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace qarn::sys {

/// Hands freed memory back to the system while a stage runs, once every `interval` bytes that
/// the stage reports as freed. A stage that releases its input piece by piece while it builds its
/// output on many threads would otherwise keep the freed pages resident in the arenas of the
/// threads that allocated them, and its peak would be its input and its output together.
///
/// Returns are only as frequent as that: the default return skips intervals whose freed memory
/// was reused meanwhile (ResidentGrowthGate).
///
/// `freed` may be called from any number of threads at once. Every call whose bytes cross a
/// multiple of `interval` makes one return, so pieces smaller than `interval` that add up to T
/// bytes make T / interval returns in all, whatever the interleaving.
class FreeMemoryPacer {
public:
  static constexpr std::size_t kDefaultInterval = std::size_t{64} << 20;

  /// Returns through a ResidentGrowthGate with a quarter interval of slack: an interval whose
  /// freed memory the stage reused (the resident set did not grow) makes no return.
  explicit FreeMemoryPacer(std::size_t interval = kDefaultInterval);
  /// `giveBack` is the return itself, made at every interval (tests count it).
  FreeMemoryPacer(std::size_t interval, std::function<void()> giveBack);
  FreeMemoryPacer(FreeMemoryPacer const&) = delete;
  FreeMemoryPacer& operator=(FreeMemoryPacer const&) = delete;

  /// Counts `bytes` as freed; returns the free memory to the system when they complete an interval.
  void freed(std::size_t bytes);
  /// The bytes counted so far.
  std::size_t total() const { return total_.load(std::memory_order_relaxed); }
  /// Returns once every `interval` bytes (at least one) from the next call on: a call whose bytes
  /// cross a multiple of the new interval makes a return. Safe beside calls of `freed`.
  void setInterval(std::size_t interval);
  std::size_t interval() const { return interval_.load(std::memory_order_relaxed); }

private:
  std::atomic<std::size_t> interval_;
  std::function<void()> giveBack_;
  std::atomic<std::size_t> total_{0};
};

}  // namespace qarn::sys
