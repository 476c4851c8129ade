#pragma once

#include <mavo-calibration-workflows/calibration_result.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/mpl/vector.hpp>

#include <string>

namespace qarn::zvx::pelta {

/// TEMPORARY STAND-IN for the ion-mobility calibration handling sub-workflow, with its ports:
/// (MsInputInfo) in; (MsInputInfo, CalibrationResult, scan-metadata map) out, one item per
/// analysis. It takes the path without recalibration for every analysis: "NoRecalibrationResult"
/// reports the calibration the acquisition was opened with, "DummyMetadataNode" the empty
/// scan-metadata map, and a join keyed by "[NumberingNode]" puts them together with the
/// description. It reads nothing from the acquisition and declares no parameters or events.
/// "Ms" uses it until the full sub-workflow (decision, calibrant reading, recalibration and the
/// writing of a new calibration state) takes its place under the same name "Calibration".
class NoRecalibrationHandling
    : public qarn::mavo::SimpleWorkflow<boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
                                        boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::mavo_calibration::CalibrationResult,
                                                           qarn::io::mavo::CalibrationMetaDataList>> {
public:
  using base_type =
      qarn::mavo::SimpleWorkflow<boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
                                 boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::mavo_calibration::CalibrationResult,
                                                    qarn::io::mavo::CalibrationMetaDataList>>;

  NoRecalibrationHandling(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~NoRecalibrationHandling() override;
};

}  // namespace qarn::zvx::pelta
