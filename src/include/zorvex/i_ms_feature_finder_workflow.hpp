#pragma once

#include <mavo-calibration-workflows/calibration_result.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/ports.hpp>

#include <boost/mpl/vector.hpp>

namespace qarn::zvx {

/// What the top-level workflow asks of the MS sub-workflow of either feature finder besides its
/// ports: the (description, calibration result) pair of every analysis, for a node of its own.
/// Sub-workflows are owned and destroyed as nodes, never through this interface.
class IMsFeatureFinderWorkflow {
public:
  using calibration_result_typelist =
      boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::mavo_calibration::CalibrationResult>;
  using calibration_result_inputs = qarn::mavo::Inputs<calibration_result_typelist>;

  /// Connects the sub-workflow's (description, calibration result) output to `inputs`, with
  /// the edge recorded on both sides.
  virtual void connectCalibrationResultNode(calibration_result_inputs& inputs) = 0;

protected:
  IMsFeatureFinderWorkflow() = default;
  IMsFeatureFinderWorkflow(IMsFeatureFinderWorkflow const&) = default;
  IMsFeatureFinderWorkflow& operator=(IMsFeatureFinderWorkflow const&) = default;
  ~IMsFeatureFinderWorkflow() = default;
};

}  // namespace qarn::zvx
