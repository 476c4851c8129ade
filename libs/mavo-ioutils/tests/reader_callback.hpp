#pragma once

// A recording algorithm callback for the reader bodies' tests: keeps every progress report and
// event, and requests cancellation once a test sets a flag or from a chosen query on.

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <string>
#include <utility>
#include <vector>

namespace ioutils_test {

/// Records events and progress; requests cancellation once `cancel` is set, or from the
/// `cancelAtQuery`-th query on (0-based; never when negative).
class ReaderCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override {
    if (cancel) return true;
    return cancelAtQuery >= 0 && queries++ >= cancelAtQuery;
  }
  void reportProgress(double fraction) const override { progress.push_back(fraction); }
  void reportEvent(qarn::mavo::ProcessingEvent const& event) const override {
    events.emplace_back(event.getName(), event.getInfo());
  }

  bool cancel = false;
  int cancelAtQuery = -1;
  mutable int queries = 0;
  mutable std::vector<double> progress;
  mutable std::vector<std::pair<std::string, std::string>> events;
};

}  // namespace ioutils_test
