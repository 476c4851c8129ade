#pragma once

#include <qarn-boost/process/child.hpp>

#include <optional>

namespace qarn::diag::details {

/// Owns one running addr2line child. Moving leaves the source empty without touching the process;
/// destruction stops (SIGTERM) and reaps the child, reporting failures on standard error only.
class processable {
public:
  processable() = default;
  explicit processable(qarn_boost::process::child child);
  processable(processable&& other) noexcept;
  processable& operator=(processable&& other) noexcept;
  processable(processable const&) = delete;
  processable& operator=(processable const&) = delete;
  ~processable();

  /// The child, or nullptr when empty.
  qarn_boost::process::child* get() { return child_ ? &*child_ : nullptr; }

private:
  void stop() noexcept;

  std::optional<qarn_boost::process::child> child_;
};

}  // namespace qarn::diag::details
