#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>

namespace qarn::calibration {

/// Functional constants of the plain linear model (strategy 4): m = c0 + c1 * raw. The record of
/// the library also offers the linear coefficient view with A0 = c0 and A1 = c1.
class ICalibrationConstantsFunctionalLinear : public virtual ICalibrationConstantsFunctional {
public:
  virtual double GetC0() const = 0;
  virtual void SetC0(double const& c0) = 0;
  virtual double GetC1() const = 0;
  virtual void SetC1(double const& c1) = 0;
};

using ICalibrationConstantsFunctionalLinearPtr = boost::shared_ptr<ICalibrationConstantsFunctionalLinear>;

}  // namespace qarn::calibration
