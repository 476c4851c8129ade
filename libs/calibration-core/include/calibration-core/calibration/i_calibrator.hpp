#pragma once

#include <calibration-core/calibration/i_calibration_data.hpp>
#include <calibration-core/calibration/i_calibration_mode.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace qarn::calibration {

/// Fits an m/z calibration transformation to calibrants: measured raw values paired with reference
/// m/z values. A calibrator keeps nothing between calls, so one instance may serve any number of
/// fits, on several threads at once as long as each works on its own data and transformations.
/// Obtained from the factories in calibration_factory.hpp.
class ICalibrator {
public:
  /// A new transformation fitted to the record's raw values and reference m/z values as the mode
  /// prescribes. Failures are exceptions; the time-of-flight calibrators never return an empty
  /// pointer.
  virtual ICalibrationTransformatorPtr Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const = 0;

  /// Refits some coefficients of an existing transformation of the calibrator's family and returns
  /// a new transformation; the given one is not changed. The default throws std::runtime_error
  /// "Recalibration not supported by this calibrator.".
  virtual ICalibrationTransformatorPtr Recalibrate(ICalibrationTransformator const& transformation,
                                                   std::vector<double> const& referenceMasses,
                                                   std::vector<double> const& rawValues, ICalibrationMode::ModeId mode) const;

  /// The smallest number of calibrants for a full recalibration in the mode. The default throws
  /// std::runtime_error "Recalibration not supported by this calibrator.".
  virtual std::size_t getMinNumCalibrantsForFullRecal(ICalibrationMode::ModeId mode) const;

  virtual ~ICalibrator();
};

using ICalibratorPtr = boost::shared_ptr<ICalibrator>;

/// A fitted time-of-flight transformation that is not strictly increasing over the whole range of
/// the reference masses (or whose monotonic range could not be found). Thrown by the calibrators;
/// caught as std::runtime_error by callers that treat every failed fit alike.
class NonMonotonicCalibrationError : public std::runtime_error {
public:
  /// The fixed message "Unusual calibration data: the fitted calibration curve is not strictly
  /// monotonically increasing everywhere inside the calibrant range.".
  NonMonotonicCalibrationError();
};

}  // namespace qarn::calibration
