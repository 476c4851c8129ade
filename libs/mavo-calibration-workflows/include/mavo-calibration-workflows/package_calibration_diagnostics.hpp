#pragma once

#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::mavo_calibration {

/// Node body that packages the characteristics of an m/z recalibration without a lock-mass
/// correction: a copy of the characteristics, no lock-mass part. No parameters, events or state.
class PackageCalibrationDiagnostics {
public:
  using input_typelist = boost::mpl::vector<qarn::algorithm::CalibrationCharacteristicsLCMS>;
  using output_typelist = boost::mpl::vector<LcmsCalibrationDiagnostics>;

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::algorithm::CalibrationCharacteristicsLCMS const& characteristics, LcmsCalibrationDiagnostics& out) const;
};

}  // namespace qarn::mavo_calibration
