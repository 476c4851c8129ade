#pragma once

#include <qarn/diag/stack_trace.hpp>

#include <atomic>
#include <mutex>

namespace qarn::diag {

/// Recorded return addresses of one capture and, once read, their text lines.
class StackTrace::Frames {
public:
  Frames(void* const* addresses, std::size_t count);

  std::size_t size() const { return addresses_.size(); }
  /// Symbolises on the first call (thread-safe); later calls return the same lines.
  std::vector<std::string> const& lines();

private:
  std::vector<void*> addresses_;
  std::mutex mutex_;
  std::atomic<bool> done_{false};
  std::vector<std::string> lines_;
};

}  // namespace qarn::diag
