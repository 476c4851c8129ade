#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

namespace qarn::calibration::Transformation {

/// Refuses the five mutating operations of a transformation that must not change: each throws
/// std::logic_error "This transformator is not mutable." and changes nothing.
class ThrowingSetters : public virtual ICalibrationTransformator {
public:
  void SetMeasurementModeInfo(boost::shared_ptr<IMeasurementModeInfo> const& info) override;
  void SetCalibMode(int const& calibMode) override;
  void SetIndexOffset(double indexOffset) override;
  void AssimilateIndexOffset() override;
  void AdaptRawIndexTransform(double raw, double rawSecond) override;
};

}  // namespace qarn::calibration::Transformation
