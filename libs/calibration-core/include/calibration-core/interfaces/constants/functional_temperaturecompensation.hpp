#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>

#include <vector>

namespace qarn::calibration {

/// Functional constants that carry temperature-compensation data: instrument temperatures, one
/// correction factor per temperature (ppm of a coefficient per unit of temperature difference) and
/// a compensation mode telling whether the polynomial constants are already compensated.
///
/// Whether a record is temperature-compensated in the sense of the time-of-flight models is whether
/// it offers this interface at all, not the value of its mode.
class ICalibrationConstantsFunctionalTemperatureCompensation : public virtual ICalibrationConstantsFunctional {
public:
  enum ENUM_TEMPERATURE_COMPENSATION_MODE {
    /// Read from stored data and carried through; the compensation never sets it.
    TEMPERATURE_COMPENSATION_STORED_UNCOMPENSATED = 0,
    /// Compensated with exactly one temperature; the temperatures are those of the spectrum.
    TEMPERATURE_COMPENSATION_ONE_TEMPERATURE = 1,
    /// Not compensated: the temperatures are the reference temperatures of the fit (the default).
    TEMPERATURE_COMPENSATION_REFERENCE = 2,
    /// Compensated with two or more temperatures.
    TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES = 3,
  };

  /// The mode as the enumeration; values outside 0 to 3 throw std::runtime_error.
  static ENUM_TEMPERATURE_COMPENSATION_MODE compensationModeFromInt(int mode);

  /// The rule of IsTemperatureCompensated for any stored int: true exactly for 1 and 3 (the mode
  /// with its bit of value 2 cleared equals 1); other values, negative ones included, are not.
  static bool isCompensatedMode(int mode) { return (mode & ~2) == 1; }

  virtual std::vector<double> GetTemperatures() const = 0;
  /// Replaces the temperatures and sets the mode to 2 (reference temperatures).
  virtual void SetTemperatures(std::vector<double> const& temperatures) = 0;
  virtual std::vector<double> GetCorrectionFactors() const = 0;
  /// Replaces the correction factors; the mode stays.
  virtual void SetCorrectionFactors(std::vector<double> const& factors) = 0;
  virtual bool IsTemperatureCompensated() const = 0;
  virtual int GetCompensationMode() const = 0;
  /// Stores any int unchecked.
  virtual void SetCompensationMode(int mode) = 0;
};

using ICalibrationConstantsFunctionalTemperatureCompensationPtr =
    boost::shared_ptr<ICalibrationConstantsFunctionalTemperatureCompensation>;

}  // namespace qarn::calibration
