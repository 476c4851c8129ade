#include <qarn/sys/free_memory.hpp>
#include <qarn/sys/resident_growth_gate.hpp>

#include <algorithm>
#include <utility>

namespace qarn::sys {

ResidentGrowthGate::ResidentGrowthGate(std::size_t slack, std::function<std::size_t()> resident,
                                       std::function<void()> giveBack)
    : slack_(slack), resident_(std::move(resident)), giveBack_(std::move(giveBack)) {
  lowest_ = resident_ ? resident_() : 0;
}

bool ResidentGrowthGate::operator()() {
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
  std::size_t const now = resident_ ? resident_() : 0;
  bool const give = now == 0 || lowest_ == 0 || now > lowest_ + slack_;
  if (give) {
    if (giveBack_) giveBack_();
    lowest_ = resident_ ? resident_() : 0;
  } else {
    lowest_ = std::min(lowest_, now);
  }
  busy_.store(false, std::memory_order_release);
  return give;
}

std::size_t ResidentGrowthGate::residentBytes() { return residentSetBytes(); }

void ResidentGrowthGate::defaultGiveBack() { returnFreeMemoryToSystem(); }

}  // namespace qarn::sys
