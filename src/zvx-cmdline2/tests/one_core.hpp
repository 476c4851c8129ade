#pragma once

#include <sched.h>

namespace zvx_test {

/// Restricts the calling thread (and so the children it starts) to one core while it lives: a
/// child started meanwhile runs all its stages on one thread.
class OneCore {
public:
  OneCore() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCore() { sched_setaffinity(0, sizeof saved_, &saved_); }
  OneCore(OneCore const&) = delete;
  OneCore& operator=(OneCore const&) = delete;

private:
  cpu_set_t saved_;
};

}  // namespace zvx_test
