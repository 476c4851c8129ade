#pragma once

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qarn::logging::impl {

/// The console output of one logging configuration: the mutex that every console sink holds
/// while it writes (the object is that mutex), and the lines that threads hand in while another
/// thread writes. The thread that writes next takes all of them with its own and writes them in
/// one go, in the order they were handed in, so that many threads logging at once cost one
/// write and one flush per batch instead of one per line (see writeWholeLine).
class ConsoleOutput : public boost::mutex {
public:
  /// Where a line goes: a C++ stream (std::cout, std::cerr) or a C stream, the other one null.
  struct Target {
    std::ostream* stream = nullptr;
    FILE* file = nullptr;
    bool operator==(Target const& other) const { return stream == other.stream && file == other.file; }
  };

  /// Hands in one line for `target`; its number in the order of lines handed in.
  std::uint64_t handIn(Target target, std::string_view text);
  /// With the mutex held: writes and flushes every line handed in so far, unless `line` has been
  /// written already; true when this call wrote. Lines handed in while it wrote by threads that
  /// saw writing() true are written too before it returns.
  bool writeHandedIn(std::uint64_t line);
  /// Whether the line of that number has been written and flushed.
  bool written(std::uint64_t line) const { return written_.load(std::memory_order_acquire) >= line; }
  /// Whether a thread is writing handed-in lines now. A line handed in before a thread sees this
  /// true is written by that writer before it lets the mutex go, so the thread need not wait.
  bool writing() const { return writing_.load(); }

private:
  /// Writes one batch: every line handed in so far. With `announced`, writing() is true while it
  /// writes.
  void writeBatch(bool announced);

  /// A run of consecutive lines for one target, ending at `end` of the text.
  struct Run {
    Target target;
    std::size_t end;
  };

  std::mutex handInMutex_;  ///< held only to append a line or to take all of them
  std::string handedIn_;
  std::vector<Run> handedInRuns_;
  std::uint64_t handedInCount_ = 0;
  /// handedInCount_, readable without the hand-in mutex.
  std::atomic<std::uint64_t> handedInTotal_{0};
  // Under the console mutex: the lines being written (kept for their capacity).
  std::string writingText_;
  std::vector<Run> writingRuns_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<bool> writing_{false};
};

}  // namespace qarn::logging::impl
