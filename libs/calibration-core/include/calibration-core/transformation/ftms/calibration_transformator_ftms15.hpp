#pragma once

#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>
#include <calibration-core/transformation/i_calibration_transformator_ftms.hpp>
#include <calibration-core/transformation/policies/ftms_policies.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/transformator_base.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorFTMS15;

extern template class Transformator<CalibrationTransformatorFTMS15, RMReciprocal<RMQuadraticTilt>, IndexCheck<RILinear, FTMSIndexChecker>,
                                    ConstantsSettingAdjustForFTMS>;

/// Fourier-transform model of calibration modes 1, 3, 5 and 6 (strategy 3): with x = 1 / m the
/// frequency is f = (A1 x + A0) + x x A2 (A0 = beta, A1 = frequency high, A2 = alpha), and
/// m = 1 / solveFlippedContinuedQuadraticEquation(A2, A1, A0 - f): beyond the vertex the root is
/// continued, so every frequency has a finite mass when alpha != 0. With alpha = 0 a frequency high
/// below 0 throws "Case b*x + c with negative slope." and one of 0 "Polynomial is constant."
/// (std::runtime_error; in a parallel vector conversion the drivers' error). Indices are clamped to
/// the points of the spectrum as in the FTMS04 model, and the modes are kept in step the same way.
/// The model's own tilt flag starts false, is copied by copies and is read by nothing else.
class CalibrationTransformatorFTMS15
    : public virtual ICalibrationTransformatorFTMSQuadratic,
      public virtual ICalibrationSerializationTransformators,
      public Transformator<CalibrationTransformatorFTMS15, RMReciprocal<RMQuadraticTilt>, IndexCheck<RILinear, FTMSIndexChecker>,
                           ConstantsSettingAdjustForFTMS> {
public:
  /// Default FTMS1356 and FTMS physical records.
  CalibrationTransformatorFTMS15();
  /// Copies both records; an empty pointer throws std::invalid_argument.
  CalibrationTransformatorFTMS15(ICalibrationConstantsFunctionalFTMS1356Ptr const& functional,
                                 ICalibrationConstantsPhysicalFTMSPtr const& physical);
  /// Builds anew from the source's constants, index offset and measurement mode, and takes its tilt.
  CalibrationTransformatorFTMS15(CalibrationTransformatorFTMS15 const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// "CalibrationTransformatorFTMS15[ " and the prefix; the texts of the constants and of the
  /// measurement mode (when held); "\tIndex offset[<offset>] "; "] ".
  std::string ToString() const override;

  bool GetTilt() const override { return tilt_; }
  void SetTilt(bool const& tilt) override { tilt_ = tilt; }

  /// The functional record's check (1, 3, 5 or 6, else std::invalid_argument and nothing changes);
  /// then the physical copy and the coefficients follow.
  void SetCalibMode(int const& calibMode) override;
  /// Folds the index offset into frequency low and resets the raw mode of both records to 0.
  void AssimilateIndexOffset() override;
  std::int32_t GetFTMSRawMode() const override;
  /// Sets the functional raw mode; the physical copy and the coefficients follow.
  void SetFTMSRawMode(std::int32_t const& rawMode) override;

  /// Appends the 56-byte FTMS block with alpha and the constants' tilt flag.
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 257 (0x101); 258 for space-charge-corrected constants.
  int GetTransformatorSerializeType() const override;
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CICRCalibrationConstants"; }
  /// Appends twice the prefix, a blank and nine values at 18 digits (alpha, beta, frequency high,
  /// the constants' tilt as 0 or 1, size, calibration mode, raw mode, frequency low, frequency
  /// width), each followed by a blank; then one more blank.
  void SerializeDataToString(std::string& text) const override;

private:
  bool tilt_ = false;
};

}  // namespace qarn::calibration::Transformation
