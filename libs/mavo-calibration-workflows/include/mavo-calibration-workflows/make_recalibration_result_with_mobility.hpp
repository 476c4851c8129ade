#pragma once

#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>

#include <ioutils/ms_input_info.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <optional>
#include <set>
#include <string>

namespace qarn::mavo_calibration {

/// Node body that reports an ion-mobility acquisition after its recalibration path: as the LC-MS
/// report, and the instrument calibration also counts as replaced when the mobility
/// recalibration succeeded; the mobility characteristics are copied when present. No log line,
/// no parameters, no events.
class MakeReCalibrationResultWithMobility {
public:
  using MobilityCharacteristics = std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>;
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, LcmsCalibrationDiagnostics, MobilityCharacteristics>;
  using output_typelist = boost::mpl::vector<CalibrationResult>;

  MakeReCalibrationResultWithMobility();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::io::mavo::MsInputInfo const& input, LcmsCalibrationDiagnostics const& diagnostics,
               MobilityCharacteristics const& mobility, CalibrationResult& result) const;

private:
  qarn::logging::Logger logger_;
};

}  // namespace qarn::mavo_calibration
