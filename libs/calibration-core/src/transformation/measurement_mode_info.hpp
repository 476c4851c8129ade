#pragma once

#include <calibration-core/interfaces/i_measurement_mode_info.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qarn::calibration::Transformation {

/// The measurement mode of a reference calibration; 255 in a field means unknown.
class MeasurementModeInfo : public virtual IMeasurementModeInfo {
public:
  /// All four fields 0: positive polarity, acquisition mode 0, scan mode MS, MS/MS level 0.
  MeasurementModeInfo() = default;
  /// The acquisition mode comes first, although the fields start with the polarity.
  MeasurementModeInfo(std::uint8_t acquisitionMode, std::uint8_t polarity, std::uint8_t scanMode, std::uint8_t msmsLevel);
  MeasurementModeInfo(MeasurementModeInfo const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;

  std::uint8_t GetPolarity() const override { return polarity_; }
  void SetPolarity(std::uint8_t const& polarity) override { polarity_ = polarity; }
  std::uint8_t GetAcquisitionMode() const override { return acquisitionMode_; }
  void SetAcquisitionMode(std::uint8_t const& acquisitionMode) override { acquisitionMode_ = acquisitionMode; }
  std::uint8_t GetScanMode() const override { return scanMode_; }
  void SetScanMode(std::uint8_t const& scanMode) override { scanMode_ = scanMode; }
  std::uint8_t GetMSMSLevel() const override { return msmsLevel_; }
  void SetMSMSLevel(std::uint8_t const& msmsLevel) override { msmsLevel_ = msmsLevel; }
  bool GetIsValid() const override;
  bool Equals(IMeasurementModeInfo const& other) const override;
  std::string ToString() const override;

private:
  std::uint8_t polarity_ = 0;
  std::uint8_t acquisitionMode_ = 0;
  std::uint8_t scanMode_ = 0;
  std::uint8_t msmsLevel_ = 0;
};

}  // namespace qarn::calibration::Transformation
