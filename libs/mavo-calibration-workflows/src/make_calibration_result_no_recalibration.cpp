/*
 * Fills the CalibrationResult of an input that wasn't recalibrated and logs it.
 */
#include <mavo-calibration-workflows/make_calibration_result_no_recalibration.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::mavo_calibration {

MakeCalibrationResultNoRecalibration::MakeCalibrationResultNoRecalibration()
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.MakeCalibrationResultNoRecalibration")) {}

void MakeCalibrationResultNoRecalibration::process(qarn::io::mavo::MsInputInfo const& input, CalibrationResult& result) const {
  result.recalibrationRequested = false;
  result.calibrationStateSelector = input.calibrationStateSelector;
  // The selector alone sets both flags, so exactly one of them is true: a state was chosen, or the
  // instrument's calibration was used.
  bool const existingState = input.calibrationStateSelector.has_value();
  result.usedInstrumentCalibration = !existingState;
  result.usedExistingCalibrationState = existingState;
  // The level is tested first because toString would otherwise build the whole text for nothing.
  if (logger_.isEnabled(qarn::logging::Level::INFO))
    qarn::logging::LoggerStream(logger_, qarn::logging::Level::INFO)
        << "'" << input.analysisName << "': " << result.toString();
}

}  // namespace qarn::mavo_calibration
