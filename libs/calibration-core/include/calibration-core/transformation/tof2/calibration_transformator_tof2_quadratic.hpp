#pragma once

#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/tof_transformator_base.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorTOF2Quadratic;

extern template class Transformator<CalibrationTransformatorTOF2Quadratic, RMShift<RMQuadratic<SquareRoot>>, RILinear,
                                    ConstantsSettingNoAction>;
extern template class TofTransformator<CalibrationTransformatorTOF2Quadratic, RMShift<RMQuadratic<SquareRoot>>, RILinear>;

/// Second-generation quadratic time-of-flight model: t = c0 + sqrt(1e12 / c1 * (m + dm)) + c2 * (m + dm),
/// odd about (c0, -dm). The inverse is the first-generation quadratic one on the shifted mass and
/// throws std::logic_error for a raw value with a negative discriminant. c3 takes no part.
/// Strategy 12, or 13 with temperature-compensated constants.
class CalibrationTransformatorTOF2Quadratic
    : public TofTransformator<CalibrationTransformatorTOF2Quadratic, RMShift<RMQuadratic<SquareRoot>>, RILinear> {
public:
  CalibrationTransformatorTOF2Quadratic(ICalibrationConstantsFunctionalTOF2Ptr const& functional,
                                        ICalibrationConstantsPhysicalTOFPtr const& physical);
  /// Copies the source's constants, index offset and measurement mode.
  CalibrationTransformatorTOF2Quadratic(CalibrationTransformatorTOF2Quadratic const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// The range around the mass on which the flight time grows, with each end moved inward until a
  /// mass-to-raw-to-mass round trip there no longer throws.
  std::pair<double, double> monotonicMassRange(double massInside) const override;
  /// monotonicMassRange of the mass, through the virtual call; the error bound is not used.
  std::pair<double, double> usableMassRange(double massInside, double acceptableError) const override;
  char const* getName() const override { return "CalibrationTransformatorTOF2Quadratic"; }
  /// Appends the legacy record of the model (by compensation and measurement mode, SerializeTof2ToBlob).
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 9, 10, 11 or 12 (second-generation rule of the time-of-flight layer).
  int GetTransformatorSerializeType() const override;
  std::string GetTransformatorSerializePraefix() const override { return "V1.0CTOF2CalibrationConstants"; }
};

}  // namespace qarn::calibration::Transformation
