/*
 * Keeps one process-wide initializer behind a mutex; readers get a copy, so they can run it
 * without holding the lock.
 */
#include <mavo/nodes/worker_thread_initializer.hpp>

#include <mutex>
#include <utility>

namespace qarn::mavo {

namespace {

// A function-local static is created on first use, whatever the order of static initialization.
std::mutex& initializerMutex() {
  static std::mutex m;
  return m;
}

std::function<void()>& initializerSlot() {
  static std::function<void()> slot;
  return slot;
}

}  // namespace

void setWorkerThreadInitializer(std::function<void()> initializer) {
  std::lock_guard<std::mutex> lock(initializerMutex());
  initializerSlot() = std::move(initializer);
}

std::function<void()> getWorkerThreadInitializer() {
  std::lock_guard<std::mutex> lock(initializerMutex());
  return initializerSlot();
}

}  // namespace qarn::mavo
