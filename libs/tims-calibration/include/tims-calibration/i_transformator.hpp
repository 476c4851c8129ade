#pragma once

#include <tims-calibration/linear_voltage_ramp.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::tims {

/// The ion-mobility transformation of a trapped-ion-mobility frame: scan number, ramp voltage and
/// inverse reduced mobility 1/K0, in every direction. Created complete by a maker and read-only
/// afterwards, so one transformation may be shared by several threads.
class ITransformator {
public:
  virtual ~ITransformator() = default;

  virtual std::string toString() const = 0;
  virtual double scanNumberToOneOverK0(double scanNumber) const = 0;
  virtual double scanNumberToVoltage(double scanNumber) const = 0;
  virtual double oneOverK0ToScanNumber(double oneOverK0) const = 0;
  virtual double voltageToScanNumber(double voltage) const = 0;
  virtual double voltageToOneOverK0(double voltage) const = 0;
  virtual double oneOverK0ToVoltage(double oneOverK0) const = 0;
  /// The values of the scan numbers begin, begin + 1, ..., end - 1 into `out` (resized to
  /// end - begin); end below begin throws std::invalid_argument.
  virtual void scanNumberToOneOverK0(std::vector<double>& out, int begin, int end) const = 0;
  virtual void scanNumberToVoltage(std::vector<double>& out, int begin, int end) const = 0;
  /// 1: 1/K0 linear in the scan number; 2: linear voltage ramp with a fitted voltage model.
  virtual int getStrategy() const = 0;

protected:
  ITransformator() = default;
  ITransformator(ITransformator const&) = default;
  ITransformator& operator=(ITransformator const&) = default;
};

/// Strategy 2: the scan number drives a linear voltage ramp, shifted by a transit time; 1/K0 is
/// 1 / (c0 + c1 / x) of the voltage magnitude x inside [vmin, vmax], continued by the tangent
/// lines outside.
class ILinearVoltageRampBasedTransformator : public ITransformator {
public:
  virtual LinearVoltageRamp getVoltageRamp() const = 0;
  /// Replaces the ramp (and with it the polarity); the coefficients stay.
  virtual void setVoltageRamp(LinearVoltageRamp const& ramp) = 0;
  /// The offset in scans between the scan number and the ramp position.
  virtual double getTransitTime() const = 0;
  virtual void setTransitTime(double transitTime) = 0;
  /// (floor(ndelay + transit time), ceil(ndelay + ncycles + transit time)); values beyond the
  /// int32 range are clamped to it; a NaN transit time throws std::domain_error.
  virtual std::pair<std::int32_t, std::int32_t> getSignificantScanNumberRange() const = 0;
  virtual int getPolynomialDegree() const = 0;
  /// c0, c1, vmin, vmax.
  virtual std::vector<double> getCoefficients() const = 0;
  /// Checks c0, c1, vmin, vmax and stores them; throws std::invalid_argument and changes nothing
  /// when they describe no usable model.
  virtual void setCoefficients(std::vector<double> const& coefficients) = 0;

protected:
  ILinearVoltageRampBasedTransformator() = default;
  ILinearVoltageRampBasedTransformator(ILinearVoltageRampBasedTransformator const&) = default;
  ILinearVoltageRampBasedTransformator& operator=(ILinearVoltageRampBasedTransformator const&) = default;
};

}  // namespace qarn::calibration::tims
