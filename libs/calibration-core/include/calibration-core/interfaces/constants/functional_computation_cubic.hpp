#pragma once

#include <calibration-core/interfaces/constants/functional_computation_quadratic.hpp>

namespace qarn::calibration {

/// Adds the cubic coefficient A3 to the quadratic view.
class ICalibrationConstantsFunctionalComputationCubic : public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
  virtual double GetA3() const = 0;
  virtual void SetA3(double const& a3) = 0;
};

using ICalibrationConstantsFunctionalComputationCubicPtr = boost::shared_ptr<ICalibrationConstantsFunctionalComputationCubic>;

}  // namespace qarn::calibration
