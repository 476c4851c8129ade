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

class CalibrationTransformatorTOFLinear;

extern template class Transformator<CalibrationTransformatorTOFLinear, RMLinear<SquareRoot>, RILinear, ConstantsSettingNoAction>;
extern template class TofTransformator<CalibrationTransformatorTOFLinear, RMLinear<SquareRoot>, RILinear>;

/// First-generation linear time-of-flight model: t = c0 + sqrt(1e12 / c1 * m), m = (t - c0)^2 * c1 / 1e12,
/// both with signed roots and squares, so masses below 0 map to flight times below c0 and back; the
/// two directions invert each other for every real input and never throw. c2 of the record is kept
/// and written but takes no part. Strategy 1, or 9 with temperature-compensated constants.
class CalibrationTransformatorTOFLinear : public TofTransformator<CalibrationTransformatorTOFLinear, RMLinear<SquareRoot>, RILinear> {
public:
  CalibrationTransformatorTOFLinear(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                    ICalibrationConstantsPhysicalTOFPtr const& physical);
  /// Copies the source's constants, index offset and measurement mode.
  CalibrationTransformatorTOFLinear(CalibrationTransformatorTOFLinear const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// The range around the mass on which the flight time grows: (0, +infinity) for c1 > 0. A negative
  /// mass throws "Mass->time mapping not defined for specified value of 'm0'"; c1 < 0 (no real
  /// slope) throws "Polynomial not strictly monotonously increasing at x0.".
  std::pair<double, double> monotonicMassRange(double massInside) const override;
  /// monotonicMassRange of the mass, through the virtual call; the error bound is not used.
  std::pair<double, double> usableMassRange(double massInside, double acceptableError) const override;
  char const* getName() const override { return "CalibrationTransformatorTOFLinear"; }
  /// Appends the legacy record of the model (by compensation and measurement mode, SerializeTofToBlob).
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 1, 2, 3 or 4 (first-generation rule of the time-of-flight layer).
  int GetTransformatorSerializeType() const override;
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CTOFCalibrationConstants"; }
};

}  // namespace qarn::calibration::Transformation
