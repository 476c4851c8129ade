#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace qarn::mavo::detail {

/// The items waiting at one port of a join for one key, oldest first. The usual case, one item,
/// needs no allocation of its own; a queue for the further items is made only when a second
/// one arrives.
template <class T>
class JoinPortQueue {
public:
  bool empty() const { return !first_; }

  void push(T const& value) {
    if (!first_) {
      first_.emplace(value);
      return;
    }
    if (!more_) more_ = std::make_unique<std::deque<T>>();
    more_->push_back(value);
  }

  /// Removes and returns the oldest item; the queue must not be empty.
  T take() {
    T oldest = std::move(*first_);
    if (more_ && !more_->empty()) {
      first_.emplace(std::move(more_->front()));
      more_->pop_front();
    } else {
      first_.reset();
    }
    return oldest;
  }

private:
  std::optional<T> first_;
  std::unique_ptr<std::deque<T>> more_;
};

}  // namespace qarn::mavo::detail
