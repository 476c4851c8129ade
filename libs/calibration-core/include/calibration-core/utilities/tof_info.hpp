#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

namespace qarn::calibration {

/// Time delay and time base of the transformation's TOF physical constants, and c0 of its TOF1 or,
/// failing that, TOF2 functional constants. Physical constants that are missing or not TOF throw
/// std::runtime_error "No TOF physical constants available."; functional constants of neither kind
/// "Expected TOF1 or TOF2 functional constants.", after time delay and time base were written.
void getTofInfo(ICalibrationTransformator const& transformator, double& timeDelay, double& timeBase, double& c0);

/// A time-of-flight transformation with its time delay, time base and c0 (from getTofInfo). The
/// transformation is shared with the caller, not copied.
struct TofTransformatorInfo {
  /// An empty pointer throws std::invalid_argument "need non-null trafo"; otherwise getTofInfo's
  /// errors pass through.
  explicit TofTransformatorInfo(boost::shared_ptr<ICalibrationTransformator> const& transformator);

  boost::shared_ptr<ICalibrationTransformator> transformator;
  double timeDelay = 0.0;
  double timeBase = 0.0;
  double c0 = 0.0;
};

}  // namespace qarn::calibration
