#pragma once

#include <qarn/diag/throw.hpp>

#include <boost/optional.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace qarn::mavo {

/// A bounded FIFO with an open/closed switch: elements are accepted only while it is open,
/// and closing tells blocked readers and writers that nothing more will be taken.
template <class ElementType>
class SwitchableQueue {
public:
  explicit SwitchableQueue(std::size_t capacity) : capacity_(capacity) {}
  SwitchableQueue(SwitchableQueue const&) = delete;
  SwitchableQueue& operator=(SwitchableQueue const&) = delete;

  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (isOpen_) QARN_THROW(std::runtime_error("Queue already open!"));
    isOpen_ = true;
  }

  /// Closes the queue and wakes every reader and every writer waiting for room; those writers then fail.
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!isOpen_) QARN_THROW(std::runtime_error("Queue already closed!"));
      isOpen_ = false;
    }
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

  /// Appends at the back, waiting while the queue is full. Fails with "trying to push to closed queue"
  /// when the queue is closed, also when it was closed while this call waited for room.
  void push(ElementType&& element) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      notFull_.wait(lock, [this] { return !isOpen_ || elements_.size() < capacity_; });
      if (!isOpen_) QARN_THROW(std::runtime_error("trying to push to closed queue"));
      elements_.push_back(std::move(element));
    }
    notEmpty_.notify_one();
  }

  /// The oldest element, waiting while the queue is open and empty; none once it is closed and empty.
  boost::optional<ElementType> pop() {
    boost::optional<ElementType> result;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      notEmpty_.wait(lock, [this] { return !elements_.empty() || !isOpen_; });
      if (elements_.empty()) return result;
      result = std::move(elements_.front());
      elements_.pop_front();
    }
    notFull_.notify_one();
    return result;
  }

  /// The oldest element, or none when the queue is empty; never waits.
  boost::optional<ElementType> tryPop() {
    boost::optional<ElementType> result;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (elements_.empty()) return result;
      result = std::move(elements_.front());
      elements_.pop_front();
    }
    notFull_.notify_one();
    return result;
  }

  bool isEmpty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return elements_.empty();
  }

  bool isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isOpen_;
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return elements_.size();
  }

  std::size_t capacity() const { return capacity_; }

private:
  std::deque<ElementType> elements_;
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable notEmpty_;
  std::condition_variable notFull_;
  bool isOpen_ = false;
};

}  // namespace qarn::mavo
