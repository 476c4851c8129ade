#pragma once

#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration {

/// Physical constants of the Fourier-transform models: the frequency axis of a transformed
/// transient, `size` points from frequency low to frequency low + frequency width, with its own
/// copies of the calibration mode (0 to 6) and the FTMS raw mode. Every setter stores its argument
/// and nothing else.
class ICalibrationConstantsPhysicalFTMS : public virtual ICalibrationConstantsPhysical {
public:
  virtual int GetCalibMode() const = 0;
  virtual void SetCalibMode(int const& calibMode) = 0;
  virtual int GetFTMSRawMode() const = 0;
  virtual void SetFTMSRawMode(int const& rawMode) = 0;
  virtual double GetFrequencyLow() const = 0;
  virtual void SetFrequencyLow(double const& frequencyLow) = 0;
  virtual double GetFrequencyWidth() const = 0;
  virtual void SetFrequencyWidth(double const& frequencyWidth) = 0;
  virtual int GetSize() const = 0;
  virtual void SetSize(int const& size) = 0;
};

using ICalibrationConstantsPhysicalFTMSPtr = boost::shared_ptr<ICalibrationConstantsPhysicalFTMS>;

}  // namespace qarn::calibration
