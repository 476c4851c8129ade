#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace qarn::logging::impl {

/// A bounded multi-producer queue with one consumer that waits for values.
/// Values pushed while the queue is full or after `request_stop` are dropped and counted.
template <class T>
class concurrent_queue {
public:
  explicit concurrent_queue(std::size_t capacity) : capacity_(capacity) {}

  /// Appends a copy; false when the value was dropped (queue full or stopping).
  bool push(T const& value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        ++droppedAfterStop_;
        return false;
      }
      if (items_.size() >= capacity_) {
        ++droppedFull_;
        return false;
      }
      items_.push_back(value);
    }
    not_empty_.notify_one();
    return true;
  }

  /// Waits for values and moves all queued ones, oldest first, into the empty `batch`; false
  /// once a stop was requested and every value has been taken. One lock per batch keeps
  /// producers and the consumer from contending on every value.
  bool wait_take_all(std::deque<T>& batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    not_empty_.wait(lock, [this] { return stopping_ || !items_.empty(); });
    if (items_.empty()) return false;
    batch.swap(items_);
    return true;
  }

  /// Rejects further values and wakes the consumer, which still takes what is queued.
  void request_stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    not_empty_.notify_all();
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  std::size_t dropped_full() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedFull_;
  }
  std::size_t dropped_after_stop() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedAfterStop_;
  }

private:
  std::deque<T> items_;
  mutable std::mutex mutex_;
  std::condition_variable not_empty_;
  std::size_t capacity_;
  std::size_t droppedFull_ = 0;
  std::size_t droppedAfterStop_ = 0;
  bool stopping_ = false;
};

}  // namespace qarn::logging::impl
