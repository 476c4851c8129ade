#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>

namespace qarn::calibration::Transformation {

/// Raw-to-index policy of every model: raw = (D-index + index offset) * raw step + raw origin, with
/// the origin and step read from the physical constants' linear view (A0 and A1). Before the
/// constants are read the origin is 0 and the step 1.
class RILinear {
public:
  /// Reads A0 and A1 of ICalibrationConstantsPhysicalLinear. Physical constants without that view
  /// (or none) throw std::invalid_argument with a stack trace and change nothing.
  void UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr const& physical);

  double DIndexToRaw(double dIndex, double indexOffset) const { return (dIndex + indexOffset) * rawStep_ + rawOrigin_; }
  double RawToDIndex(double raw, double indexOffset) const { return (raw - rawOrigin_) / rawStep_ - indexOffset; }

  double GetRawOrigin() const { return rawOrigin_; }
  double GetRawStep() const { return rawStep_; }

private:
  double rawOrigin_ = 0.0;
  double rawStep_ = 1.0;
};

/// Constants-setting policy that leaves the freshly copied records as they are.
class ConstantsSettingNoAction {
public:
  void Apply(ICalibrationConstantsFunctionalPtr&, ICalibrationConstantsPhysicalPtr&) const {}
};

}  // namespace qarn::calibration::Transformation
