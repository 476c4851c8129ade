#include <qarn/sys/peak_resident_gate.hpp>

#include <qarn/sys/free_memory.hpp>

#include <utility>

namespace qarn::sys {

PeakResidentGate::PeakResidentGate(std::function<std::size_t()> resident, std::function<std::size_t()> peak,
                                   std::function<void()> giveBack)
    : resident_(std::move(resident)), peak_(std::move(peak)), giveBack_(std::move(giveBack)) {
  last_ = resident_ ? resident_() : 0;
}

bool PeakResidentGate::operator()() {
  std::size_t const now = resident_ ? resident_() : 0;
  std::size_t const highest = peak_ ? peak_() : 0;
  std::size_t const growth = now > last_ ? now - last_ : 0;
  bool const give = now == 0 || highest == 0 || last_ == 0 || now + 2 * growth > highest;
  if (give) {
    if (giveBack_) giveBack_();
    last_ = resident_ ? resident_() : 0;
  } else {
    last_ = now;
  }
  return give;
}

std::size_t PeakResidentGate::residentBytes() { return residentSetBytes(); }

std::size_t PeakResidentGate::peakBytes() { return peakResidentSetBytes(); }

void PeakResidentGate::defaultGiveBack() { returnFreeMemoryToSystem(); }

}  // namespace qarn::sys
