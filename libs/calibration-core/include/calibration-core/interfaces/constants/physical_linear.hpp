#pragma once

#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration {

/// Physical constants with a linear raw-to-index relation raw = A0 + A1 * (index + index offset).
class ICalibrationConstantsPhysicalLinear : public virtual ICalibrationConstantsPhysical {
public:
  /// The raw value at index 0.
  virtual double GetA0() const = 0;
  /// The raw step per index.
  virtual double GetA1() const = 0;
};

using ICalibrationConstantsPhysicalLinearPtr = boost::shared_ptr<ICalibrationConstantsPhysicalLinear>;

}  // namespace qarn::calibration
