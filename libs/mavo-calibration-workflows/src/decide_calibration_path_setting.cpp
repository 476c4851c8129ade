/*
 * Chooses between recalibrating a map and keeping the calibration it was read with, from the input
 * description and one setting. setParameters stores the setting, and decideFor turns it into the
 * number of the output port the map leaves by, logging the reason each time.
 */
#include <mavo-calibration-workflows/decide_calibration_path_setting.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::mavo_calibration {

DecideCalibrationPathSetting::DecideCalibrationPathSetting(char const* loggerName)
    : logger_(qarn::logging::Logger::getLogger(loggerName)) {}

void DecideCalibrationPathSetting::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("enableRecalibration",
                          "enable re-calibration workflow (only procs if data was not read with existing calibration state)'",
                          true, false);
}

void DecideCalibrationPathSetting::setParameters(qarn::mavo::IParameterSet const& parameters) {
  enableRecalibration_ = parameters.getParameterValue<bool>("enableRecalibration");
}

std::size_t DecideCalibrationPathSetting::decideFor(qarn::io::mavo::MsInputInfo const& input) const {
  qarn::logging::LoggerStream info(logger_, qarn::logging::Level::INFO);
  // A chosen calibration state wins over the setting: with a selector present and
  // enableRecalibration_ true, the map still goes to keepCalibrationPort. The setting matters only
  // for inputs without a selector.
  if (input.calibrationStateSelector) {
    info << "Data was read with calibration state '" << input.calibrationStateSelector->to_string()
         << "', not doing any recalibration.";
    return keepCalibrationPort;
  }
  if (enableRecalibration_) {
    info << "Recalibration enabled for " << input.analysisName;
    return recalibratePort;
  }
  info << "Recalibration not enabled for " << input.analysisName << ", using instrument calibration.";
  return keepCalibrationPort;
}

}  // namespace qarn::mavo_calibration
