#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_computation_quadratic.hpp>

namespace qarn::calibration {

/// Functional constants of the Fourier-transform models (strategy 3). Besides the calibration mode
/// they carry an FTMS raw mode, which the FTMS physical constants copy and use (1: raw values are
/// frequencies counted from the spectrum's low frequency).
class ICalibrationConstantsFunctionalFTMS : public virtual ICalibrationConstantsFunctional {
public:
  virtual int GetFTMSRawMode() const = 0;
  virtual void SetFTMSRawMode(int const& rawMode) = 0;
  /// False for both records of the library.
  virtual bool IsSpaceChargeCorrected() const = 0;
};

/// Calibration modes 0 and 4: frequency = -beta + frequency high / m.
class ICalibrationConstantsFunctionalFTMS04 : public virtual ICalibrationConstantsFunctionalFTMS {
public:
  virtual double GetBeta() const = 0;
  virtual void SetBeta(double const& beta) = 0;
  virtual double GetFrequencyHigh() const = 0;
  virtual void SetFrequencyHigh(double const& frequencyHigh) = 0;
};

/// Calibration modes 1, 3, 5 and 6: frequency = beta + frequency high / m + alpha / m^2, seen through
/// the quadratic view as A0 = beta, A1 = frequency high, A2 = alpha. The tilt flag is carried for
/// the text and legacy binary forms; no conversion reads it.
class ICalibrationConstantsFunctionalFTMS1356 : public virtual ICalibrationConstantsFunctionalFTMS,
                                                public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
  virtual double GetAlpha() const = 0;
  virtual void SetAlpha(double const& alpha) = 0;
  virtual double GetBeta() const = 0;
  virtual void SetBeta(double const& beta) = 0;
  virtual double GetFrequencyHigh() const = 0;
  virtual void SetFrequencyHigh(double const& frequencyHigh) = 0;
  virtual void SetTilt(bool tilt) = 0;
  bool GetTilt() const override = 0;
};

using ICalibrationConstantsFunctionalFTMSPtr = boost::shared_ptr<ICalibrationConstantsFunctionalFTMS>;
using ICalibrationConstantsFunctionalFTMS04Ptr = boost::shared_ptr<ICalibrationConstantsFunctionalFTMS04>;
using ICalibrationConstantsFunctionalFTMS1356Ptr = boost::shared_ptr<ICalibrationConstantsFunctionalFTMS1356>;

}  // namespace qarn::calibration
