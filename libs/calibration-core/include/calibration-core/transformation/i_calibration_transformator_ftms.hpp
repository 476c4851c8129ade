#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace qarn::calibration {

/// A Fourier-transform model: its raw value is a frequency, its index a point of the
/// frequency-domain spectrum.
class ICalibrationTransformatorFTMS : public virtual ICalibrationTransformator {
public:
  /// The FTMS raw mode of the functional constants.
  virtual std::int32_t GetFTMSRawMode() const = 0;
  /// Sets the FTMS raw mode of the functional constants (and of the physical copy the conversions use).
  virtual void SetFTMSRawMode(std::int32_t const& rawMode) = 0;
};

/// The quadratic Fourier-transform model, with a tilt flag of its own that nothing else reads.
class ICalibrationTransformatorFTMSQuadratic : public virtual ICalibrationTransformatorFTMS {
public:
  virtual bool GetTilt() const = 0;
  virtual void SetTilt(bool const& tilt) = 0;
};

using ICalibrationTransformatorFTMSPtr = boost::shared_ptr<ICalibrationTransformatorFTMS>;
using ICalibrationTransformatorFTMSQuadraticPtr = boost::shared_ptr<ICalibrationTransformatorFTMSQuadratic>;

}  // namespace qarn::calibration
