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

class CalibrationTransformatorTOF2Linear;

extern template class Transformator<CalibrationTransformatorTOF2Linear, RMShift<RMLinear<SquareRoot>>, RILinear,
                                    ConstantsSettingNoAction>;
extern template class TofTransformator<CalibrationTransformatorTOF2Linear, RMShift<RMLinear<SquareRoot>>, RILinear>;

/// Second-generation linear time-of-flight model: t = c0 + sqrt(1e12 / c1 * (m + dm)), odd about
/// (c0, -dm) with signed roots and squares; never throws. c2 and c3 of the record take no part.
/// Strategy 12, or 13 with temperature-compensated constants.
class CalibrationTransformatorTOF2Linear
    : public TofTransformator<CalibrationTransformatorTOF2Linear, RMShift<RMLinear<SquareRoot>>, RILinear> {
public:
  /// Default constants of both records: time delay 0, time base 1, c0 0, c1 1e12, c2 c3 dm 0.
  CalibrationTransformatorTOF2Linear();
  CalibrationTransformatorTOF2Linear(ICalibrationConstantsFunctionalTOF2Ptr const& functional,
                                     ICalibrationConstantsPhysicalTOFPtr const& physical);
  /// Copies the source's constants, index offset and measurement mode.
  CalibrationTransformatorTOF2Linear(CalibrationTransformatorTOF2Linear const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// (-dm, +infinity) for c1 > 0 and any mass at or above -dm; a mass below -dm throws
  /// "Mass->time mapping not defined for specified value of 'm0'".
  std::pair<double, double> monotonicMassRange(double massInside) const override;
  /// monotonicMassRange of the mass, through the virtual call; the error bound is not used.
  std::pair<double, double> usableMassRange(double massInside, double acceptableError) const override;
  char const* getName() const override { return "CalibrationTransformatorTOF2Linear"; }
  /// Appends the legacy record of the model (by compensation and measurement mode, SerializeTof2ToBlob).
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 9, 10, 11 or 12 (second-generation rule of the time-of-flight layer).
  int GetTransformatorSerializeType() const override;
  std::string GetTransformatorSerializePraefix() const override { return "V1.0CTOF2CalibrationConstants"; }
};

}  // namespace qarn::calibration::Transformation
