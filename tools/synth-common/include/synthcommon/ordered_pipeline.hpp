#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace synthcommon {

/// Builds items 0 ... count - 1 on the workers (one thread each, in any order) and hands them to
/// `consume` on the calling thread strictly in index order. Item i is built into slot i % slots,
/// which is reused once item i - slots was consumed, so memory stays bounded. The first exception
/// of any build or consume stops the run and is rethrown here after every thread has ended. With
/// one worker everything runs on the calling thread.
template <typename Worker, typename Slot>
void runOrdered(std::size_t count, std::vector<Worker>& workers, std::vector<Slot>& slots,
                const std::function<void(Worker&, std::size_t, Slot&)>& build,
                const std::function<void(std::size_t, Slot&)>& consume) {
  if (workers.size() <= 1 || slots.size() <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      build(workers.front(), i, slots.front());
      consume(i, slots.front());
    }
    return;
  }
  enum class State { Free, Building, Ready };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<State> state(slots.size(), State::Free);
  std::size_t nextToBuild = 0;
  bool stop = false;
  std::exception_ptr error;
  // Keeps the first exception of any thread and stops the run.
  auto const fail = [&](std::exception_ptr thrown) {
    std::lock_guard lock(mutex);
    if (!error) {
      error = std::move(thrown);
    }
    stop = true;
    changed.notify_all();
  };

  auto work = [&](Worker& worker) {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
          return stop || nextToBuild >= count || state[nextToBuild % slots.size()] == State::Free;
        });
        if (stop || nextToBuild >= count) {
          return;
        }
        index = nextToBuild++;
        state[index % slots.size()] = State::Building;
      }
      try {
        build(worker, index, slots[index % slots.size()]);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      {
        std::lock_guard lock(mutex);
        state[index % slots.size()] = State::Ready;
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(workers.size());
  for (Worker& w : workers) {
    threads.emplace_back(work, std::ref(w));
  }
  for (std::size_t i = 0; i < count; ++i) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return stop || state[i % slots.size()] == State::Ready; });
      if (stop) {
        break;
      }
    }
    try {
      consume(i, slots[i % slots.size()]);
    } catch (...) {
      fail(std::current_exception());
      break;
    }
    {
      std::lock_guard lock(mutex);
      state[i % slots.size()] = State::Free;
    }
    changed.notify_all();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  for (std::thread& t : threads) {
    t.join();
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

}  // namespace synthcommon
