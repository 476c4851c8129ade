/*
 * Guards and logs the gathering of finder results. The calibration check throws when two selectors
 * disagree, while the two logging functions write DEBUG lines and do nothing when that level is
 * off. They share no state and don't call each other.
 */
#include <zorvex/ms_result_gathering.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::zvx::ms_result_gathering {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

void checkCalibrationStates(std::optional<qarn::io::calibration::CalibrationStateSelector> const& opened,
                            std::optional<qarn::io::calibration::CalibrationStateSelector> const& reported) {
  // A selector on one side only is ambiguous; none on either side is accepted.
  bool ambiguous = opened.has_value() != reported.has_value();
  if (opened && reported) {
    auto const requested = opened->getRequestedCalibrationStateInformation();
    // The UUIDs are compared only when the opened selector asked for one by UUID. A missing UUID
    // counts as empty, so it differs from a real one.
    if (requested.mode == qarn::io::calibration::CalibrationStateMode::uuid) {
      std::string const openedUuid = requested.uuid.value_or(std::string());
      std::string const reportedUuid =
          reported->getRequestedCalibrationStateInformation().uuid.value_or(std::string());
      ambiguous = openedUuid != reportedUuid;
    }
  }
  if (ambiguous) QARN_THROW(std::runtime_error("Calibration state selector is ambiguous!"));
}

void logSummary(qarn::logging::Logger& logger, char const* finder, std::size_t features, std::size_t assignments,
                qarn::io::mavo::MsInputInfo const& info) {
  if (!logger.isEnabled(Level::DEBUG)) return;
  LoggerStream(logger, Level::DEBUG) << "Gathering " << finder << " results: " << features << " features, "
                                     << assignments << " assignments. " << " CalibrationStateSelector: "
                                     << (info.calibrationStateSelector ? info.calibrationStateSelector->to_string()
                                                                       : std::string("N/A"));
}

void logDiagnostics(qarn::logging::Logger& logger, qarn::mavo_calibration::CalibrationResult const& result,
                    bool withMobility) {
  // Without a requested recalibration nothing is logged, even when diagnostics are present.
  if (!result.recalibrationRequested || !logger.isEnabled(Level::DEBUG)) return;
  if (result.lcmsDiagnostics) {
    LoggerStream(logger, Level::DEBUG) << result.lcmsDiagnostics->calibrationCharacteristics.logCalibrationCharacteristics("");
    // Lock mass data is optional within the LCMS diagnostics. Coverage is a fraction, so 0.25 is
    // logged as 25%.
    if (auto const& lockMass = result.lcmsDiagnostics->lockMassDiagnostics) {
      LoggerStream(logger, Level::DEBUG) << "LockMassCalibration for mz = " << lockMass->getLockMz(0)
                                         << ", coverage = " << lockMass->getCoverage(0) * 100.0 << "%";
    }
  }
  if (withMobility && result.mobilityCharacteristics)
    LoggerStream(logger, Level::DEBUG) << result.mobilityCharacteristics->toString();
}

}  // namespace qarn::zvx::ms_result_gathering
