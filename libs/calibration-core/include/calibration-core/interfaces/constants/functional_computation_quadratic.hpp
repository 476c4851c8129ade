#pragma once

#include <calibration-core/interfaces/constants/functional_computation_linear.hpp>

namespace qarn::calibration {

/// Adds the quadratic coefficient A2, the tilt flag and A1 squared to the linear view. Records that
/// compute their coefficients also compute `GetA1Square` themselves (the time-of-flight records
/// answer 1e12 / c1², which is not GetA1() squared).
class ICalibrationConstantsFunctionalComputationQuadratic : public virtual ICalibrationConstantsFunctionalComputationLinear {
public:
  virtual double GetA2() const = 0;
  virtual void SetA2(double const& a2) = 0;
  virtual bool GetTilt() const = 0;
  virtual double GetA1Square() const = 0;
};

using ICalibrationConstantsFunctionalComputationQuadraticPtr =
    boost::shared_ptr<ICalibrationConstantsFunctionalComputationQuadratic>;

}  // namespace qarn::calibration
