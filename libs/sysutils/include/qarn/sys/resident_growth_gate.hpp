#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace qarn::sys {

/// Decides, for a stage that hands freed memory back piece by piece, whether a return is worth
/// its cost now. Returning the C library's free memory walks every arena under its lock and
/// makes one system call per free chunk, each of which interrupts every core the process runs
/// on; the threads of the stage wait meanwhile. It only pays where freed memory was not reused:
/// where the resident set has grown since the last return. So a call returns the free memory
/// only when the resident set lies more than `slack` bytes above the lowest it was seen at since
/// the last return (or since construction); else it notes the resident set and returns nothing.
///
/// Calls may come from any number of threads: while one returns, the others return at once
/// without a return of their own (the one in progress frees their memory too).
class ResidentGrowthGate {
public:
  /// `resident` reads the resident set in bytes (0: unknown, which always returns); `giveBack` is
  /// the return itself (tests count both).
  explicit ResidentGrowthGate(std::size_t slack, std::function<std::size_t()> resident = &residentBytes,
                              std::function<void()> giveBack = &defaultGiveBack);
  ResidentGrowthGate(ResidentGrowthGate const&) = delete;
  ResidentGrowthGate& operator=(ResidentGrowthGate const&) = delete;

  /// Returns the free memory if the resident set grew by more than the slack; true if it did.
  bool operator()();

private:
  static std::size_t residentBytes();
  static void defaultGiveBack();

  std::size_t slack_;
  std::function<std::size_t()> resident_;
  std::function<void()> giveBack_;
  std::atomic<bool> busy_{false};
  std::size_t lowest_ = 0;  ///< guarded by busy_
};

}  // namespace qarn::sys
