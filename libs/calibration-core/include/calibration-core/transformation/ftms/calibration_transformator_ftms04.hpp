#pragma once

#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/transformation/i_calibration_transformator_ftms.hpp>
#include <calibration-core/transformation/policies/ftms_policies.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/transformator_base.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorFTMS04;

extern template class Transformator<CalibrationTransformatorFTMS04, RMReciprocal<RMLinear<NoSquareRoot>>,
                                    IndexCheck<RILinear, FTMSIndexChecker>, ConstantsSettingAdjustForFTMS>;

/// Fourier-transform model of calibration modes 0 and 4 (strategy 3): frequency f = A0 + A1 / m with
/// A0 = -beta and A1 = frequency high, m = 1 / ((f - A0) / A1). Indices are clamped to the points of
/// the spectrum (0 to size - 1) on the way in and out; index 0 lies at the top frequency.
///
/// The physical constants carry copies of the functional calibration mode and FTMS raw mode, from
/// which their raw origin and step follow. Every operation that changes a mode (SetCalibMode,
/// SetFTMSRawMode, AssimilateIndexOffset) copies them again and re-reads the coefficients, so the
/// model always converts as a copy made from its constants would.
class CalibrationTransformatorFTMS04
    : public virtual ICalibrationTransformatorFTMS,
      public Transformator<CalibrationTransformatorFTMS04, RMReciprocal<RMLinear<NoSquareRoot>>, IndexCheck<RILinear, FTMSIndexChecker>,
                           ConstantsSettingAdjustForFTMS> {
public:
  /// Default FTMS04 and FTMS physical records.
  CalibrationTransformatorFTMS04();
  /// Copies both records; an empty pointer throws std::invalid_argument, a calibration mode the
  /// physical record cannot map throws its std::invalid_argument.
  CalibrationTransformatorFTMS04(ICalibrationConstantsFunctionalFTMS04Ptr const& functional,
                                 ICalibrationConstantsPhysicalFTMSPtr const& physical);
  /// Builds anew from the source's constants, index offset and measurement mode.
  CalibrationTransformatorFTMS04(CalibrationTransformatorFTMS04 const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// "CalibrationTransformatorFTMS04[ " and the prefix; the texts of the constants and of the
  /// measurement mode (when held); "\tIndex offset[<offset>] "; "] ".
  std::string ToString() const override;

  /// The functional record's check (0 or 4, else std::invalid_argument and nothing changes); then
  /// the physical copy and the coefficients follow.
  void SetCalibMode(int const& calibMode) override;
  /// Folds the index offset into frequency low and resets the raw mode of both records to 0.
  void AssimilateIndexOffset() override;
  std::int32_t GetFTMSRawMode() const override;
  /// Sets the functional raw mode; the physical copy and the coefficients follow.
  void SetFTMSRawMode(std::int32_t const& rawMode) override;

  /// Appends the 56-byte FTMS block (calibration modes 0 and 4; alpha and tilt written as 0).
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 257 (0x101); 258 for space-charge-corrected constants.
  int GetTransformatorSerializeType() const override;
  /// Replaces `text` by the complete text form (SerializeTransformatorTemplate).
  void SerializeToString(std::string& text) const override;
  std::string GetTransformatorSerializePraefix() const override { return "V3.0CICRCalibrationConstants"; }
  /// Appends twice the prefix, a blank, the functional text (0, beta, frequency high, 0) and the
  /// physical text (size, calibration mode, raw mode, frequency low, frequency width), then a blank.
  void SerializeDataToString(std::string& text) const override;
};

}  // namespace qarn::calibration::Transformation
