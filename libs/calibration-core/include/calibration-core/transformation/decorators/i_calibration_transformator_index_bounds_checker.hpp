#pragma once

#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>

namespace qarn::calibration {

/// A decorator that confines every mass-to-index and raw-to-index answer to [lower, upper]
/// (D-index values). Reached from an ICalibrationTransformator by dynamic cast.
class ICalibrationTransformatorIndexBoundsChecker : public virtual ICalibrationTransformatorDecorator {
public:
  virtual double GetLowerIndexBound() const = 0;
  virtual void SetLowerIndexBound(double const& bound) = 0;
  virtual double GetUpperIndexBound() const = 0;
  virtual void SetUpperIndexBound(double const& bound) = 0;
};

}  // namespace qarn::calibration
