#pragma once

#include <chrono>

namespace qarn::mavo {

/// Measures processing durations on the steady clock, which never jumps when the wall clock is set.
class Stopwatch {
public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  std::chrono::duration<double> elapsed() const { return std::chrono::steady_clock::now() - start_; }
  void restart() { start_ = std::chrono::steady_clock::now(); }

private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace qarn::mavo
