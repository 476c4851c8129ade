#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_computation_cubic.hpp>
#include <calibration-core/interfaces/constants/functional_computation_shift.hpp>

namespace qarn::calibration {

/// Functional constants of the second-generation time-of-flight models: c0 to c3 and the mass shift
/// dm (GetDM / SetDM of the shift view), with A0 = c0, A1 = 1e12 / c1, A2 = c2, A3 = c3.
class ICalibrationConstantsFunctionalTOF2 : public virtual ICalibrationConstantsFunctional,
                                            public virtual ICalibrationConstantsFunctionalComputationShift,
                                            public virtual ICalibrationConstantsFunctionalComputationCubic {
public:
  virtual double GetC0() const = 0;
  virtual void SetC0(double const& c0) = 0;
  virtual double GetC1() const = 0;
  virtual void SetC1(double const& c1) = 0;
  virtual double GetC2() const = 0;
  virtual void SetC2(double const& c2) = 0;
  virtual double GetC3() const = 0;
  virtual void SetC3(double const& c3) = 0;
};

using ICalibrationConstantsFunctionalTOF2Ptr = boost::shared_ptr<ICalibrationConstantsFunctionalTOF2>;

}  // namespace qarn::calibration
