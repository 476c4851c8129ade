#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <calibration-reader/calibration_state_selector.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <optional>
#include <set>
#include <string>

namespace qarn::zvx {

/// Node body of the 3D workflow that hands the MS/MS source the calibration state of the MS
/// result: a copy of the optional selector of the result's calibration result (the state the
/// calibration handling used or wrote); an absent selector stays absent. No parameters, no events.
class ExtractCalibrationStateSelector {
public:
  using input_typelist = boost::mpl::vector<ZvxMsResult<FeatureFinder3d>>;
  using output_typelist = boost::mpl::vector<std::optional<qarn::io::calibration::CalibrationStateSelector>>;

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(ZvxMsResult<FeatureFinder3d> const& result,
               std::optional<qarn::io::calibration::CalibrationStateSelector>& selector) const;
};

}  // namespace qarn::zvx
