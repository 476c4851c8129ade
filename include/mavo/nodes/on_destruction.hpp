#pragma once

#include <functional>
#include <utility>

namespace qarn {

/// Scope guard: calls the held function when the scope is left, normally or by an exception.
/// An exception escaping the function ends the process.
class OnDestruction {
public:
  explicit OnDestruction(std::function<void()> onExit) : onExit_(std::move(onExit)) {}
  OnDestruction(OnDestruction const&) = delete;
  OnDestruction& operator=(OnDestruction const&) = delete;
  ~OnDestruction() {
    if (onExit_) onExit_();
  }

  /// Drops the function so that nothing runs at the end of the scope.
  void dismiss() { onExit_ = nullptr; }

private:
  std::function<void()> onExit_;
};

}  // namespace qarn
