#pragma once

// An algorithm callback for sink bodies used outside a node: keeps the events reported to it.
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zorvex_testing {

class RecordingCallback : public qarn::mavo::IAlgorithmCallback {
public:
  /// An event: its name and information.
  using Event = std::pair<std::string, std::string>;

  bool cancellationRequested() const override { return false; }
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const& event) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace_back(event.getName(), event.getInfo());
  }

  std::vector<Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

private:
  mutable std::mutex mutex_;
  mutable std::vector<Event> events_;
};

}  // namespace zorvex_testing
