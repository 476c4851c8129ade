#pragma once

#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration {

/// Physical constants of the time-of-flight models: flight time = time delay + time base * index.
class ICalibrationConstantsPhysicalTOF : public virtual ICalibrationConstantsPhysical {
public:
  virtual double GetTimeDelay() const = 0;
  virtual void SetTimeDelay(double const& timeDelay) = 0;
  virtual double GetTimeBase() const = 0;
  virtual void SetTimeBase(double const& timeBase) = 0;
};

using ICalibrationConstantsPhysicalTOFPtr = boost::shared_ptr<ICalibrationConstantsPhysicalTOF>;

}  // namespace qarn::calibration
