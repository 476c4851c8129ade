#pragma once

#include <mavo/nodes/i_algorithm_callback.hpp>

namespace qarn::zvx {

/// The callback of the input source that describes the acquisition before a run, outside the
/// graph: no cancellation, no progress, and every reported event stops the description by being
/// thrown, except "ReferenceTransformatorMissing", which is ignored.
class TlwAlgorithmCallback final : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override;
  void reportProgress(double fraction) const override;
  void reportEvent(qarn::mavo::ProcessingEvent const& event) const override;
};

}  // namespace qarn::zvx
