#pragma once

#include <ioutils/ms_input_info.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <set>
#include <string>

namespace qarn::mavo_calibration {

/// The decision shared by both recalibration routers: port 0 (recalibrate) or port 1 (keep the
/// calibration the data is read with), from the acquisition description and the parameter
/// `enableRecalibration`. Data read through a stored calibration state is never recalibrated.
/// Every decision is logged at INFO on the logger given at construction.
class DecideCalibrationPathSetting {
public:
  static constexpr std::size_t recalibratePort = 0;
  static constexpr std::size_t keepCalibrationPort = 1;

  explicit DecideCalibrationPathSetting(char const* loggerName);

  /// Declares `enableRecalibration` (bool, default true, not required).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  static void getEventList(std::set<std::string>&) {}
  /// Reads `enableRecalibration`; a value of another type fails with the parameter model's error.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  std::size_t decideFor(qarn::io::mavo::MsInputInfo const& input) const;

  bool enableRecalibration() const { return enableRecalibration_; }

private:
  bool enableRecalibration_ = true;
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::mavo_calibration
