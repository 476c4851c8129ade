#pragma once

#include <calibration-core/interfaces/constants/functional_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>
#include <calibration-core/transformation/policies/rm_inverse.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/transformator_base.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorHalveryLinear;

extern template class Transformator<CalibrationTransformatorHalveryLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear,
                                    ConstantsSettingNoAction>;

/// Ion-trap model with a linear calibration curve (strategy 2): m = c0 + c1 * raw, raw = (m - c0) / c1,
/// raw = (index + index offset + b) / p from the ion-trap physical constants (begin raw mass b,
/// measurements per raw mass p). c2 is carried in the text and blob forms but converts nothing. No
/// conversion throws; the mass ranges are not available (the interface's defaults throw).
class CalibrationTransformatorHalveryLinear
    : public Transformator<CalibrationTransformatorHalveryLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear,
                           ConstantsSettingNoAction>,
      public TransformatorFunctionalDegree {
public:
  /// Default ion-trap records (c0 0, c1 1, c2 0, calibration mode -1; b 0, p 1): mass = raw = index + offset.
  CalibrationTransformatorHalveryLinear();
  /// Copies both records; an empty pointer throws std::invalid_argument.
  CalibrationTransformatorHalveryLinear(ICalibrationConstantsFunctionalHalveryPtr const& functional,
                                        ICalibrationConstantsPhysicalHalveryPtr const& physical);
  /// Copies the source's constants, index offset and measurement mode.
  CalibrationTransformatorHalveryLinear(CalibrationTransformatorHalveryLinear const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// "CalibrationTransformatorHalveryLinear[ " and the prefix; the texts of the constants and of the
  /// measurement mode (when held); "\tIndex offset[<offset>] ] ".
  std::string ToString() const override;

  /// Appends the 40-byte ion-trap block: c0, c1, c2, b, p as little-endian doubles.
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 4097 (0x1001), as the quadratic ion-trap model.
  int GetTransformatorSerializeType() const override { return 0x1001; }
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CHalveryCalibrationConstants"; }
  /// Appends twice the prefix, a blank, c0 c1 c2, b p and the calibration mode, then one more blank.
  void SerializeDataToString(std::string& text) const override;
};

}  // namespace qarn::calibration::Transformation
