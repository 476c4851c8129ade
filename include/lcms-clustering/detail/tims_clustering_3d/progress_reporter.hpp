#pragma once

#include <mavo/nodes/i_algorithm_callback.hpp>

namespace qarn::algorithm::timsclustering {

/// One step's share of the node's progress: reporting the fraction f of the step reports
/// offset + span * f to the node's callback; without a callback nothing happens.
struct ProgressReporter {
  mavo::IAlgorithmCallback const* callback = nullptr;
  double offset = 0;
  double span = 1;

  void report(double fraction) const {
    if (callback) callback->reportProgress(offset + span * fraction);
  }
};

}  // namespace qarn::algorithm::timsclustering
