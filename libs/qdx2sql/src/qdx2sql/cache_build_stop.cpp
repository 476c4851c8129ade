#include <qdx2sql/cache_build_stop.hpp>

#include <qarn/diag/throw.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qarn::io::qdx2sql {

namespace {

std::atomic<bool> stopAsked{false};
std::mutex activeMutex;
std::condition_variable activeChanged;
int activeBuilds = 0;

}  // namespace

CacheBuildStop::ActiveBuild::ActiveBuild() {
  std::lock_guard<std::mutex> lock(activeMutex);
  ++activeBuilds;
}

CacheBuildStop::ActiveBuild::~ActiveBuild() {
  {
    std::lock_guard<std::mutex> lock(activeMutex);
    --activeBuilds;
  }
  activeChanged.notify_all();
}

bool CacheBuildStop::stopAndWait(std::chrono::milliseconds patience) {
  stopAsked.store(true);
  std::unique_lock<std::mutex> lock(activeMutex);
  return activeChanged.wait_for(lock, patience, [] { return activeBuilds == 0; });
}

void CacheBuildStop::throwIfStopped() {
  if (stopAsked.load(std::memory_order_relaxed)) {
    QARN_THROW(CacheBuildStopped("The SQLite cache build was stopped; its files are removed"));
  }
}

void CacheBuildStop::reset() { stopAsked.store(false); }

}  // namespace qarn::io::qdx2sql
