#pragma once

#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo-calibration-workflows/read_tims_calibrants.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/mpl/vector.hpp>

#include <string>

namespace qarn::mavo_calibration::tims {

/// The calibration sub-workflow of the ion-mobility finder. For every acquisition description it
/// emits one item (none when an aborting event stops the run): the description, a
/// CalibrationResult and the per-frame metadata map that tells the frame reader which m/z and
/// mobility transformations to use.
///
/// "DecideCalibrationPath" sends the acquisition either past recalibration (port 1, the keep
/// path: "NoRecalibrationResult", an empty map from "DummyMetadataNode") or through it (port 0):
/// the serial "ReadTimsCalibrants" reads calibrant spectra and frame records (and recalibrates
/// the mobility axis when configured), "MassRecalibration" recalibrates m/z per spectrum,
/// "MergeCalibrationData" gives each frame record the new transformation of its exact retention
/// time, "WriteCalibration" stores the new calibration state and "MakeReCalibrationResult" reports
/// it. The output then carries the description from "WriteCalibration" (selecting the new state
/// after a successful write) and the merged map.
///
/// Every join matches the parts of one acquisition by the number of the workflow's
/// "[NumberingNode]". Policies: "ReadTimsCalibrants" goes on after "MassAcquisitionRangeVaries",
/// "ReferenceCalibratorMissing" and "NotEnoughCalibrants" and cancels the run on every other
/// event; "WriteCalibrationIoError" cancels the run. Progress averages "ReadTimsCalibrants" (0.9),
/// "MassRecalibration" (0.05) and "WriteCalibration" (0.05).
///
/// `CalibrantReader` is the body of "ReadTimsCalibrants": input (MsInputInfo), output (calibrant
/// map, its reference m/z transformation, the list of frame records, optional mobility
/// characteristics), and the reader's declared events; the system's reader by default, a stand-in
/// in tests. The graph is complete after construction.
template <class CalibrantReader = qarn::io::mavo::ReadTimsCalibrants>
class TimsCalibrationHandlingWorkflow
    : public qarn::mavo::SimpleWorkflow<
          boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
          boost::mpl::vector<qarn::io::mavo::MsInputInfo, CalibrationResult, qarn::io::mavo::CalibrationMetaDataList>> {
public:
  using base_type = qarn::mavo::SimpleWorkflow<
      boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
      boost::mpl::vector<qarn::io::mavo::MsInputInfo, CalibrationResult, qarn::io::mavo::CalibrationMetaDataList>>;

  TimsCalibrationHandlingWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~TimsCalibrationHandlingWorkflow() override;
};

extern template class TimsCalibrationHandlingWorkflow<qarn::io::mavo::ReadTimsCalibrants>;

}  // namespace qarn::mavo_calibration::tims
