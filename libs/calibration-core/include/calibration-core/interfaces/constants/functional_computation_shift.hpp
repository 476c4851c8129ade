#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

namespace qarn::calibration {

/// The mass shift dm that the second-generation time-of-flight models add to the m/z before taking
/// its square root.
class ICalibrationConstantsFunctionalComputationShift : public virtual ICloneable {
public:
  virtual double GetDM() const = 0;
  virtual void SetDM(double const& dm) = 0;
};

using ICalibrationConstantsFunctionalComputationShiftPtr = boost::shared_ptr<ICalibrationConstantsFunctionalComputationShift>;

}  // namespace qarn::calibration
