#pragma once

#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/tof_transformator_base.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorTOFQuadratic;

extern template class Transformator<CalibrationTransformatorTOFQuadratic, RMQuadratic<SquareRoot>, RILinear, ConstantsSettingNoAction>;
extern template class TofTransformator<CalibrationTransformatorTOFQuadratic, RMQuadratic<SquareRoot>, RILinear>;

/// First-generation quadratic time-of-flight model: t = c0 + sqrt(1e12 / c1 * m) + c2 * m (signed root,
/// mirrored below m = 0). The inverse solves the quadratic in the signed root of the mass without
/// cancellation; a raw value with a negative discriminant (c2 < 0, farther than A1 / (4 |c2|) from
/// c0) throws std::logic_error "complex valued solution in computation due to invalid calibration
/// constants/value range". Strategy 1, or 9 with temperature-compensated constants.
class CalibrationTransformatorTOFQuadratic
    : public TofTransformator<CalibrationTransformatorTOFQuadratic, RMQuadratic<SquareRoot>, RILinear> {
public:
  /// Default constants of both records: time delay 0, time base 1, c0 0, c1 1e12, c2 0.
  CalibrationTransformatorTOFQuadratic();
  CalibrationTransformatorTOFQuadratic(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                       ICalibrationConstantsPhysicalTOFPtr const& physical);
  /// Copies the source's constants, index offset and measurement mode.
  CalibrationTransformatorTOFQuadratic(CalibrationTransformatorTOFQuadratic const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// The range around the mass on which the flight time grows, with each end moved inward until a
  /// mass-to-raw-to-mass round trip there no longer throws. A negative mass or a mass beyond the
  /// flight-time maximum (c2 < 0) throws the monotonic-range errors.
  std::pair<double, double> monotonicMassRange(double massInside) const override;
  /// monotonicMassRange of the mass, through the virtual call; the error bound is not used.
  std::pair<double, double> usableMassRange(double massInside, double acceptableError) const override;
  char const* getName() const override { return "CalibrationTransformatorTOFQuadratic"; }
  /// Appends the legacy record of the model (by compensation and measurement mode, SerializeTofToBlob).
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 1, 2, 3 or 4 (first-generation rule of the time-of-flight layer).
  int GetTransformatorSerializeType() const override;
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CTOFCalibrationConstants"; }
};

}  // namespace qarn::calibration::Transformation
