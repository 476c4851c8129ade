#pragma once

#include <lcms-clustering/detail/background_task.hpp>

#include <qarn/sys/free_memory_pacer.hpp>

#include <cstddef>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Frames taken out of a consumed input, destroyed on the pool while the clustering goes on
/// (one handful at a time: wait before the next start); their bytes are counted as freed once
/// they are. Destroying frames cannot fail.
template <class Frame>
struct FrameRelease {
  qarn::sys::FreeMemoryPacer& pacer;
  std::vector<Frame> frames;
  std::size_t bytes = 0;
  BackgroundTask task;

  explicit FrameRelease(qarn::sys::FreeMemoryPacer& p) : pacer(p) {}

  void start(bool onPool) {
    if (frames.empty()) return;
    if (!onPool) {
      destroy();
      return;
    }
    task.run([this] { destroy(); });
  }
  void wait() { task.wait(); }
  void destroy() {
    frames.clear();
    pacer.freed(bytes);
    bytes = 0;
  }
};

}  // namespace qarn::algorithm::timsclustering
