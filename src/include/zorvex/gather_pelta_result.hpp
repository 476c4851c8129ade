/*
 * Declares the node body that packs one acquisition's 4D features, precursor assignments,
 * description and calibration result into a single ZvxMsResult. The two typelists give the input
 * and output types in the order in which process takes its arguments, so a change to one needs the
 * same change to the other.
 */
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

namespace qarn::zvx::pelta {

/// The ion-mobility counterpart of GatherZvxResult: the same gathering and check, logged as
/// "pelta", with the mobility calibration report among the diagnostics.
class GatherPeltaResult {
public:
  using input_typelist = boost::mpl::vector<MiniFeatures4d, TriggerPrecursorAssignmentMap, qarn::io::mavo::MsInputInfo,
                                            qarn::mavo_calibration::CalibrationResult>;
  using output_typelist = boost::mpl::vector<ZvxMsResult<FeatureFinder4d>>;

  GatherPeltaResult();

  // These three hooks are empty because the body has no parameters and no events, so setParameters
  // leaves the object unchanged.
  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// As GatherZvxResult::process.
  void process(MiniFeatures4d const& features, TriggerPrecursorAssignmentMap const& assignments,
               qarn::io::mavo::MsInputInfo const& info, qarn::mavo_calibration::CalibrationResult const& calibration,
               ZvxMsResult<FeatureFinder4d>& result) const;

private:
  // Mutable because process is const, while the logging helpers shared by the gathering bodies
  // take a non-const Logger reference.
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::zvx::pelta
