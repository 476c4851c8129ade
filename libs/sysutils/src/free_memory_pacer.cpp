#include <qarn/sys/free_memory_pacer.hpp>
#include <qarn/sys/resident_growth_gate.hpp>

#include <algorithm>
#include <memory>
#include <utility>

namespace qarn::sys {

FreeMemoryPacer::FreeMemoryPacer(std::size_t interval)
    : FreeMemoryPacer(interval, [gate = std::make_shared<ResidentGrowthGate>(std::max<std::size_t>(interval, 1) / 4)] {
        (*gate)();
      }) {}

FreeMemoryPacer::FreeMemoryPacer(std::size_t interval, std::function<void()> giveBack)
    : interval_(std::max<std::size_t>(interval, 1)), giveBack_(std::move(giveBack)) {}

void FreeMemoryPacer::freed(std::size_t bytes) {
  if (bytes == 0) return;
  std::size_t const before = total_.fetch_add(bytes, std::memory_order_relaxed);
  std::size_t const after = before + bytes;
  // A call that completes several intervals at once returns once: one return frees them all.
  std::size_t const interval = interval_.load(std::memory_order_relaxed);
  if (after / interval != before / interval && giveBack_) giveBack_();
}

void FreeMemoryPacer::setInterval(std::size_t interval) {
  interval_.store(std::max<std::size_t>(interval, 1), std::memory_order_relaxed);
}

}  // namespace qarn::sys
