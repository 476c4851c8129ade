#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_computation_quadratic.hpp>

namespace qarn::calibration {

/// Functional constants of the ion-trap models (strategy 2): m = c0 + c1 * raw + c2 * raw^2, with
/// A0 = c0, A1 = c1 and A2 = c2 themselves (no reciprocal as in the time-of-flight records).
class ICalibrationConstantsFunctionalHalvery : public virtual ICalibrationConstantsFunctional,
                                               public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
  virtual double GetC0() const = 0;
  virtual void SetC0(double const& c0) = 0;
  virtual double GetC1() const = 0;
  virtual void SetC1(double const& c1) = 0;
  virtual double GetC2() const = 0;
  virtual void SetC2(double const& c2) = 0;
};

using ICalibrationConstantsFunctionalHalveryPtr = boost::shared_ptr<ICalibrationConstantsFunctionalHalvery>;

}  // namespace qarn::calibration
