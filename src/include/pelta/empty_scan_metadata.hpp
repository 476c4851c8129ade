#pragma once

#include <ioutils/ms_input_info.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx::pelta {

/// Node body of the path without recalibration: the scan-metadata map of an acquisition that
/// keeps its calibration is empty, so the frame reader uses the acquisition's own
/// transformators. No parameters, no events.
class EmptyScanMetadata {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using output_typelist = boost::mpl::vector<qarn::io::mavo::CalibrationMetaDataList>;

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// Leaves `metadata` empty.
  void process(qarn::io::mavo::MsInputInfo const& info, qarn::io::mavo::CalibrationMetaDataList& metadata) const;
};

}  // namespace qarn::zvx::pelta
