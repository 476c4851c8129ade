#pragma once

#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>
#include <mavo-calibration-workflows/transformation_map.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/lcms_map.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/mpl/vector.hpp>

#include <string>

namespace qarn::mavo_calibration::lcms {

/// The m/z recalibration of one LC-MS map as a sub-workflow: the map is recalibrated against the
/// reference masses ("Calibration"), optionally corrected by a lock mass ("LockMassSwitch",
/// "LockMassCalibration"), and leaves with its diagnostics and the transformation of every
/// spectrum keyed by retention time ("WrapTrafos").
///
/// Input port 0: (map, reference transformation). Output port 0: (recalibrated map,
/// LcmsCalibrationDiagnostics, TransformationMap), one item per input item that is not
/// cancelled. The events of "Calibration" go on with its output (policy Continue), except
/// "ReferenceMZListsGroupIDMismatch", which cancels the run. The parts of one map meet again in
/// joins keyed by the number the first split gives it, so any number of maps may be in flight.
///
/// The graph is complete after construction. Instantiated for the LC-MS map type only.
template <class LCMSIn = qarn::algorithm::LCMSMap, class LCMSOut = qarn::algorithm::LCMSMap>
class LcmsCalibrationWorkflow
    : public qarn::mavo::SimpleWorkflow<boost::mpl::vector<LCMSIn, qarn::calibration::ICalibrationTransformatorConstPtr>,
                                        boost::mpl::vector<LCMSOut, LcmsCalibrationDiagnostics, TransformationMap>> {
public:
  using base_type = qarn::mavo::SimpleWorkflow<boost::mpl::vector<LCMSIn, qarn::calibration::ICalibrationTransformatorConstPtr>,
                                               boost::mpl::vector<LCMSOut, LcmsCalibrationDiagnostics, TransformationMap>>;

  LcmsCalibrationWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~LcmsCalibrationWorkflow() override;
};

extern template class LcmsCalibrationWorkflow<qarn::algorithm::LCMSMap, qarn::algorithm::LCMSMap>;

}  // namespace qarn::mavo_calibration::lcms
