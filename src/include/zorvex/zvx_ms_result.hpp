#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/feature_tables.hpp>

#include <mavo-calibration-workflows/calibration_result.hpp>

namespace qarn::zvx {

/// The MS1 outcome of one acquisition that the MS/MS half of a feature finder works with. The
/// calibration state with which later steps read MS/MS data is the selector inside
/// `calibrationResult`; there is no second copy.
template <class FF>
struct ZvxMsResult {
  MiniFeatures<FF> featureTable;                     ///< row k has the feature ID k
  TriggerPrecursorAssignmentMap precursorAssignments;  ///< precursor number -> feature IDs
  qarn::mavo_calibration::CalibrationResult calibrationResult;
};

}  // namespace qarn::zvx
