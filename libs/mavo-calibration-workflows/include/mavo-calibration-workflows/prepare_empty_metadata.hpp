#pragma once

#include <ioutils/ms_input_info.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::mavo_calibration::tims {

/// Node body of the path that keeps the calibration: an empty per-frame metadata map for every
/// acquisition, which tells the frame reader to read every frame with the calibration state the
/// description selects (or the instrument calibration). No parameters, events or state.
class PrepareEmptyMetadata {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using output_typelist = boost::mpl::vector<qarn::io::mavo::CalibrationMetaDataList>;

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(qarn::io::mavo::MsInputInfo const& input, qarn::io::mavo::CalibrationMetaDataList& metadata) const;
};

}  // namespace qarn::mavo_calibration::tims
