#pragma once

#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration {

/// Physical constants of the ion-trap models: raw = (begin raw mass + index + index offset) /
/// measurements per raw mass.
class ICalibrationConstantsPhysicalHalvery : public virtual ICalibrationConstantsPhysical {
public:
  virtual double GetBeginRawMass() const = 0;
  virtual void SetBeginRawMass(double const& beginRawMass) = 0;
  virtual double GetMeasurementsPerRawMass() const = 0;
  virtual void SetMeasurementsPerRawMass(double const& measurementsPerRawMass) = 0;
};

using ICalibrationConstantsPhysicalHalveryPtr = boost::shared_ptr<ICalibrationConstantsPhysicalHalvery>;

}  // namespace qarn::calibration
