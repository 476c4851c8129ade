#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_computation_quadratic.hpp>

namespace qarn::calibration {

/// Functional constants of the first-generation time-of-flight models: c0, c1, c2 with
/// A0 = c0, A1 = 1e12 / c1, A2 = c2.
class ICalibrationConstantsFunctionalTOF1 : public virtual ICalibrationConstantsFunctional,
                                            public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
  virtual double GetC0() const = 0;
  virtual void SetC0(double const& c0) = 0;
  virtual double GetC1() const = 0;
  virtual void SetC1(double const& c1) = 0;
  virtual double GetC2() const = 0;
  virtual void SetC2(double const& c2) = 0;
};

using ICalibrationConstantsFunctionalTOF1Ptr = boost::shared_ptr<ICalibrationConstantsFunctionalTOF1>;

}  // namespace qarn::calibration
