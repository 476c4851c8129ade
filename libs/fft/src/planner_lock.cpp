/*
 * Holds the one planner mutex, created on first use.
 */
#include "planner_lock.hpp"

namespace qarn::fft {

std::mutex& plannerMutex() {
  static std::mutex m;
  return m;
}

}  // namespace qarn::fft
