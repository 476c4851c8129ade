/*
 * Finds the first calibration segment of an acquisition and gives the algorithm callback its
 * defaults: never cancel, ignore progress, throw on events.
 */
#include <zorvex/workflow/calibration_segment.hpp>
#include <zorvex/workflow/tlw_algorithm_callback.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <qarn/diag/throw.hpp>

namespace qarn::zvx {

// Returns a copy, or nullopt when no segment is flagged.
std::optional<qarn::io::mavo::MsInputInfo::SegmentInfo> detectFirstCalibrationSegment(
    qarn::io::mavo::MsInputInfo const& info) {
  for (auto const& segment : info.segments) {
    if (segment.isCalibrationSegment) return segment;
  }
  return std::nullopt;
}

bool TlwAlgorithmCallback::cancellationRequested() const { return false; }

void TlwAlgorithmCallback::reportProgress(double) const {}

void TlwAlgorithmCallback::reportEvent(qarn::mavo::ProcessingEvent const& event) const {
  // The one tolerated event, in line with the Continue policy the input source has for it.
  if (event.getName() == "ReferenceTransformatorMissing") return;
  QARN_THROW(event);
}

}  // namespace qarn::zvx
