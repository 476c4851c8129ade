#pragma once

#include <zorvex/feature_tables.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx {

/// Body of the LC-MS node that packs the MS1 outcome of one acquisition into a ZvxMsResult after
/// checking that the calibration state the acquisition was opened with agrees with the one the
/// calibration reports. No parameters, no events; any number of bodies may run at once.
class GatherZvxResult {
public:
  using input_typelist = boost::mpl::vector<MiniFeatures3d, TriggerPrecursorAssignmentMap, qarn::io::mavo::MsInputInfo,
                                            qarn::mavo_calibration::CalibrationResult>;
  using output_typelist = boost::mpl::vector<ZvxMsResult<FeatureFinder3d>>;

  GatherZvxResult();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// Fills `result` with copies of the inputs. A calibration-state mismatch throws
  /// std::runtime_error "Calibration state selector is ambiguous!" and leaves `result` untouched.
  void process(MiniFeatures3d const& features, TriggerPrecursorAssignmentMap const& assignments,
               qarn::io::mavo::MsInputInfo const& info, qarn::mavo_calibration::CalibrationResult const& calibration,
               ZvxMsResult<FeatureFinder3d>& result) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::zvx
