#pragma once

#include <zorvex/zvx_ms_result.hpp>

#include <calibration-reader/calibration_state_selector.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>
#include <qarn/logging/logger.hpp>

#include <optional>
#include <string>

// What both MS1 gathering bodies share.
namespace qarn::zvx::ms_result_gathering {

/// Throws std::runtime_error "Calibration state selector is ambiguous!" (with the throw site and
/// a stack trace) when the state with which the acquisition was opened (`opened`) and the state
/// the calibration reports (`reported`) may differ: exactly one of them present, or `opened`
/// naming a state by UUID and `reported` naming another UUID or none. First, last and last
/// incomplete requests are not compared.
void checkCalibrationStates(std::optional<qarn::io::calibration::CalibrationStateSelector> const& opened,
                            std::optional<qarn::io::calibration::CalibrationStateSelector> const& reported);

/// The DEBUG summary "Gathering <finder> results: <n> features, <m> assignments.  CalibrationStateSelector: "
/// followed by the description's selector text or "N/A".
void logSummary(qarn::logging::Logger& logger, char const* finder, std::size_t features, std::size_t assignments,
                qarn::io::mavo::MsInputInfo const& info);

/// After a requested recalibration, the diagnostics at DEBUG, one statement each: the LC-MS
/// report, the lock-mass line and, when `withMobility`, the mobility report. Nothing otherwise.
void logDiagnostics(qarn::logging::Logger& logger, qarn::mavo_calibration::CalibrationResult const& result,
                    bool withMobility);

/// The whole gathering of one acquisition: summary, check, copies, diagnostics, "done" line.
template <class FF>
void gather(qarn::logging::Logger& logger, char const* finder, MiniFeatures<FF> const& features,
            TriggerPrecursorAssignmentMap const& assignments, qarn::io::mavo::MsInputInfo const& info,
            qarn::mavo_calibration::CalibrationResult const& calibration, ZvxMsResult<FF>& result, bool withMobility) {
  logSummary(logger, finder, features.size(), assignments.size(), info);
  checkCalibrationStates(info.calibrationStateSelector, calibration.calibrationStateSelector);
  result.featureTable = features;
  result.precursorAssignments = assignments;
  result.calibrationResult = calibration;
  logDiagnostics(logger, calibration, withMobility);
  qarn::logging::LoggerStream(logger, qarn::logging::Level::DEBUG) << "Gathering " << finder << " results done.";
}

}  // namespace qarn::zvx::ms_result_gathering
