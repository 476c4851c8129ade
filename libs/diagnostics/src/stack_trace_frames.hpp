#pragma once

#include <qarn/diag/stack_trace.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace qarn::diag {

/// Recorded return addresses of one capture and, once read, their text lines.
class StackTrace::Frames {
public:
  Frames(void* const* addresses, std::size_t count);
  /// A trace whose lines are known already (a capture that failed says why in its one line).
  explicit Frames(std::vector<std::string> lines);

  std::size_t size() const { return addresses_.empty() ? lines_.size() : addresses_.size(); }
  /// Symbolises on the first call (thread-safe; each platform's capture source gives the body);
  /// later calls return the same lines.
  std::vector<std::string> const& lines();

private:
  std::vector<void*> addresses_;
  std::mutex mutex_;
  std::atomic<bool> done_{false};
  std::vector<std::string> lines_;
};

}  // namespace qarn::diag
