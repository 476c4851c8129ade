#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

namespace qarn::calibration {

class ICalibrationTransformator;

/// What every decorator offers besides ICalibrationTransformator: access to the transformation it
/// wraps (its decoratee). Reached from an ICalibrationTransformator by dynamic cast.
class ICalibrationTransformatorDecorator : public virtual ICloneable {
public:
  /// Mutable access to the decoratee; a decorator that only reads its decoratee refuses it.
  virtual ICalibrationTransformator& GetInternalTransformator() = 0;
  virtual ICalibrationTransformator const& GetInternalTransformator() const = 0;
  /// The calibration mode of the innermost transformation that is not itself a decorator.
  virtual int GetInternalTransformatorCalibMode() const = 0;
};

}  // namespace qarn::calibration
