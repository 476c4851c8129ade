#pragma once

#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>

#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::mavo_calibration {

/// Node body that packages the characteristics of an m/z recalibration together with the
/// diagnostics of its lock-mass correction (both copied). No parameters, events or state.
class PackageCalibrationDiagnosticsWithLockMass {
public:
  using input_typelist =
      boost::mpl::vector<qarn::algorithm::CalibrationCharacteristicsLCMS, qarn::algorithm::LockMassDiagnostics>;
  using output_typelist = boost::mpl::vector<LcmsCalibrationDiagnostics>;

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::algorithm::CalibrationCharacteristicsLCMS const& characteristics,
               qarn::algorithm::LockMassDiagnostics const& lockMass, LcmsCalibrationDiagnostics& out) const;
};

}  // namespace qarn::mavo_calibration
