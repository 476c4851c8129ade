#pragma once

#include <mavo-calibration-workflows/calibration_result.hpp>

#include <ioutils/ms_input_info.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::mavo_calibration {

/// Node body that reports an acquisition that keeps the calibration it was read with: existing
/// calibration state when the description names one, else the instrument calibration. Logs the
/// result at INFO. No parameters, no events.
class MakeCalibrationResultNoRecalibration {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using output_typelist = boost::mpl::vector<CalibrationResult>;

  MakeCalibrationResultNoRecalibration();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::io::mavo::MsInputInfo const& input, CalibrationResult& result) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::mavo_calibration
