#pragma once

#include <cstddef>
#include <functional>

namespace qarn::sys {

/// Decides, between the steps of a stage that turns one structure into another while it frees
/// the first (each step frees some of the old and allocates some of the new), whether the free
/// memory must go back to the system before the next step. A return of the C library's free
/// memory costs in proportion to what it hands back, and the more so the more threads run beside
/// it; held back, the freed memory is reused by the new structure where it fits, and what is
/// handed back later has coalesced into fewer, larger pieces. So a call returns the free memory
/// only when the resident set, grown by twice as much as over the step before, would pass the
/// largest resident set the process has had so far: the stage never raises the process's peak
/// (as far as a step grows no more than twice the step before), and returns as rarely as that
/// allows.
///
/// One thread calls, between two steps.
class PeakResidentGate {
public:
  /// `resident` and `peak` read the resident set and its largest value so far in bytes (0:
  /// unknown, which always returns); `giveBack` is the return itself (tests count all three).
  explicit PeakResidentGate(std::function<std::size_t()> resident = &residentBytes,
                            std::function<std::size_t()> peak = &peakBytes,
                            std::function<void()> giveBack = &defaultGiveBack);
  PeakResidentGate(PeakResidentGate const&) = delete;
  PeakResidentGate& operator=(PeakResidentGate const&) = delete;

  /// Returns the free memory if the next step could pass the peak; true if it did.
  bool operator()();

private:
  static std::size_t residentBytes();
  static std::size_t peakBytes();
  static void defaultGiveBack();

  std::function<std::size_t()> resident_;
  std::function<std::size_t()> peak_;
  std::function<void()> giveBack_;
  /// The resident set after the last call (or at construction).
  std::size_t last_ = 0;
};

}  // namespace qarn::sys
