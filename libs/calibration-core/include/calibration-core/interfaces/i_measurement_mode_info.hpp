#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace qarn::calibration {

/// The measurement mode of a reference calibration: polarity, acquisition mode, scan mode and MS/MS
/// level, one unsigned byte each; 255 in any field means unknown.
class IMeasurementModeInfo : public virtual ICloneable {
public:
  virtual std::uint8_t GetPolarity() const = 0;
  virtual void SetPolarity(std::uint8_t const& polarity) = 0;
  virtual std::uint8_t GetAcquisitionMode() const = 0;
  virtual void SetAcquisitionMode(std::uint8_t const& acquisitionMode) = 0;
  virtual std::uint8_t GetScanMode() const = 0;
  virtual void SetScanMode(std::uint8_t const& scanMode) = 0;
  virtual std::uint8_t GetMSMSLevel() const = 0;
  virtual void SetMSMSLevel(std::uint8_t const& msmsLevel) = 0;
  /// True exactly when no field is 255.
  virtual bool GetIsValid() const = 0;
  /// True when the other record's four getters give the same values, whatever its class.
  virtual bool Equals(IMeasurementModeInfo const& other) const = 0;
  /// "\tMeasurementModeInfo[ Polarity = ..., AcquisitionMode = ..., ScanMode = ..., MSMSLevel = ...] \n"
  virtual std::string ToString() const = 0;

  bool IsValid() const { return GetIsValid(); }
};

using IMeasurementModeInfoPtr = boost::shared_ptr<IMeasurementModeInfo>;

}  // namespace qarn::calibration
