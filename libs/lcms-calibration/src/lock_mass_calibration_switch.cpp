/*
 * Declares and reads the on/off parameter for lock-mass calibration and logs the choice; enable_
 * only stores the answer, and nothing here starts or skips a calibration.
 */
#include <lcms-calibration/lock_mass_calibration_switch.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

namespace qarn::algorithm::lcms_calibration_detail {

void LockMassSwitchSetting::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("enable", "turn lockmass calibration on/off", false, true);
}

void LockMassSwitchSetting::setParameters(qarn::mavo::IParameterSet const& parameters) {
  // The name must match the one declared in getParameterDefinition.
  enable_ = parameters.getParameterValue<bool>("enable");
  auto logger = qarn::logging::Logger::getLogger("qarn.algorithm.LockMassCalibrationSwitch");
  qarn::logging::LoggerStream(logger, qarn::logging::Level::INFO)
      << (enable_ ? "Lockmass calibration active." : "Lockmass calibration disabled.");
}

}  // namespace qarn::algorithm::lcms_calibration_detail
