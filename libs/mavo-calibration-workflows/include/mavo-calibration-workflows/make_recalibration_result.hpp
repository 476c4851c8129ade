#pragma once

#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>

#include <ioutils/ms_input_info.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::mavo_calibration {

/// True when the m/z recalibration of a run succeeded: the LC-MS recalibration, or a lock-mass
/// correction that was applied.
bool massRecalibrationSucceeded(LcmsCalibrationDiagnostics const& diagnostics);

/// Node body that reports an LC-MS acquisition after its recalibration path: recalibration
/// requested, the diagnostics copied, the instrument calibration kept only when the m/z
/// recalibration failed, and the selector of the description (the newly written state, if any).
/// No parameters, no events.
class MakeReCalibrationResult {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, LcmsCalibrationDiagnostics>;
  using output_typelist = boost::mpl::vector<CalibrationResult>;

  MakeReCalibrationResult();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::io::mavo::MsInputInfo const& input, LcmsCalibrationDiagnostics const& diagnostics,
               CalibrationResult& result) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::mavo_calibration
