#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

namespace qarn::calibration {

/// The coefficients A0 and A1 of a model's polynomial, as the conversion policies read them from
/// any functional record.
class ICalibrationConstantsFunctionalComputationLinear : public virtual ICloneable {
public:
  virtual double GetA0() const = 0;
  virtual void SetA0(double const& a0) = 0;
  virtual double GetA1() const = 0;
  virtual void SetA1(double const& a1) = 0;
};

using ICalibrationConstantsFunctionalComputationLinearPtr = boost::shared_ptr<ICalibrationConstantsFunctionalComputationLinear>;

}  // namespace qarn::calibration
