#pragma once

#include <mavo-calibration-workflows/calibration_result.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/lcms_map.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/mpl/vector.hpp>

#include <string>

namespace qarn::mavo_calibration::lcms {

/// The calibration sub-workflow of the LC-MS finder. For every (acquisition description, map,
/// reference transformation) it emits one item (none when an aborting event stops the run): the
/// description, a CalibrationResult and the map to process from then on.
///
/// "DecideCalibrationPath" sends the acquisition either past recalibration (port 1, the keep
/// path: "NoRecalibrationResult", the map as received, the reference transformation dropped) or
/// through it (port 0): "MassRecalibration" recalibrates the map, "MergeCalibrationData" turns
/// the new transformation of every spectrum into scan metadata (exact retention-time match),
/// "WriteCalibration" stores them as a new calibration state and "MakeReCalibrationResult"
/// reports it. The output then carries the description from "WriteCalibration" (selecting the new
/// state after a successful write) and the recalibrated map.
///
/// Every join matches the parts of one acquisition by the number of the workflow's
/// "[NumberingNode]", so acquisitions in flight together stay apart. The one policy set here:
/// "WriteCalibrationIoError" cancels the run. Progress averages "MassRecalibration" (0.95) and
/// "WriteCalibration" (0.05). The graph is complete after construction; instantiated for the
/// LC-MS map only.
template <class Table = qarn::algorithm::LCMSMap>
class LcmsCalibrationHandlingWorkflow
    : public qarn::mavo::SimpleWorkflow<
          boost::mpl::vector<qarn::io::mavo::MsInputInfo, Table, qarn::calibration::ICalibrationTransformatorConstPtr>,
          boost::mpl::vector<qarn::io::mavo::MsInputInfo, CalibrationResult, Table>> {
public:
  using base_type = qarn::mavo::SimpleWorkflow<
      boost::mpl::vector<qarn::io::mavo::MsInputInfo, Table, qarn::calibration::ICalibrationTransformatorConstPtr>,
      boost::mpl::vector<qarn::io::mavo::MsInputInfo, CalibrationResult, Table>>;

  LcmsCalibrationHandlingWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~LcmsCalibrationHandlingWorkflow() override;
};

extern template class LcmsCalibrationHandlingWorkflow<qarn::algorithm::LCMSMap>;

}  // namespace qarn::mavo_calibration::lcms
