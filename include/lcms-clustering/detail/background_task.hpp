#pragma once

#include <tbb/task_group.h>

#include <utility>

namespace qarn::algorithm::timsclustering {

/// One task on the pool at a time, waited for before the next one and at destruction (where
/// its failure is dropped: the run is failing already and reports its first failure).
class BackgroundTask {
public:
  tbb::task_group group;
  bool running = false;

  BackgroundTask() = default;
  BackgroundTask(BackgroundTask const&) = delete;
  BackgroundTask& operator=(BackgroundTask const&) = delete;
  ~BackgroundTask() {
    if (!running) return;
    try {
      group.wait();
    } catch (...) {
    }
  }
  template <class F>
  void run(F&& f) {
    running = true;
    group.run(std::forward<F>(f));
  }
  /// Waits for the task; its failure is rethrown here.
  void wait() {
    if (!running) return;
    running = false;
    group.wait();
  }
};

}  // namespace qarn::algorithm::timsclustering
