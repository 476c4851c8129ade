#pragma once

// An algorithm callback that never cancels and records every progress fraction reported to it.

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <vector>

namespace clustering_test {

class RecordingCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double fraction) const override { fractions.push_back(fraction); }
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}
  mutable std::vector<double> fractions;
};

}  // namespace clustering_test
