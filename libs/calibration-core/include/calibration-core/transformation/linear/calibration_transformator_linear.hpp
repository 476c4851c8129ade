#pragma once

#include <calibration-core/interfaces/constants/functional_linear.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/transformation/policies/rm_inverse.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/transformator_base.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorLinear;

extern template class Transformator<CalibrationTransformatorLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear,
                                    ConstantsSettingNoAction>;

/// The plain linear model (strategy 4): m = c0 + c1 * raw and raw = (m - c0) / c1, with
/// raw = (index + index offset) * a1 + a0 from the linear physical constants. No conversion throws:
/// c1 = 0 or a1 = 0 give infinities or NaN. The mass ranges are not available (the interface's
/// defaults throw).
class CalibrationTransformatorLinear
    : public Transformator<CalibrationTransformatorLinear, RMInverse<RMLinear<NoSquareRoot>>, RILinear, ConstantsSettingNoAction>,
      public TransformatorFunctionalDegree {
public:
  /// Copies both records; an empty pointer throws std::invalid_argument, a functional record
  /// without the linear coefficient view throws as RMLinear does.
  CalibrationTransformatorLinear(ICalibrationConstantsFunctionalLinearPtr const& functional,
                                 ICalibrationConstantsPhysicalLinearPtr const& physical);
  /// Copies the source's constants, index offset and measurement mode.
  CalibrationTransformatorLinear(CalibrationTransformatorLinear const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// "CalibrationTransformatorLinear[ " and the prefix; the texts of the constants and of the
  /// measurement mode (when held); "\tIndex offset[<offset>] "; "\t]"; one line each.
  std::string ToString() const override;

  /// Appends the 16-byte legacy block: c0, then c1, little-endian doubles.
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 4098 (0x1002), whatever the measurement mode.
  int GetTransformatorSerializeType() const override { return 0x1002; }
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CLinearCalibrationConstants"; }
  /// Appends the prefix, a blank, c0 and c1, "-1 ", then the same again with "-1  " at the end: the
  /// calibration mode is not part of this model's text, and the physical record writes nothing.
  void SerializeDataToString(std::string& text) const override;
};

}  // namespace qarn::calibration::Transformation
