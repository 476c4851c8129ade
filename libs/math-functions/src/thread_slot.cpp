/*
 * Hands out distinct ids from 1 upwards; the atomic increment alone ensures uniqueness, so relaxed
 * ordering suffices.
 */
#include <math-functions/thread_slot.hpp>

#include <atomic>

namespace qarn::math::detail {

std::uint64_t nextThreadSlotId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace qarn::math::detail
