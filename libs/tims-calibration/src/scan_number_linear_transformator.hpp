/*
 * Converts between scan number, 1/K0 and voltage with one straight line and a fixed voltage
 * factor, without a ramp. Intercept and slope are set at construction and have no setter.
 */
#pragma once

#include <tims-calibration/i_transformator.hpp>

#include <boost/noncopyable.hpp>

namespace qarn::calibration::tims {

/// Strategy 1: 1/K0 linear in the scan number; the voltage is 42 times 1/K0.
class ScanNumberLinearTransformator final : public virtual ITransformator, private boost::noncopyable {
public:
  // The inverse conversions divide by the slope, so it must not be 0. Intercept 1.5 and slope
  // -0.001 map scan 500 to 1/K0 = 1.0 and 42 V.
  ScanNumberLinearTransformator(double intercept, double slope) : intercept_(intercept), slope_(slope) {}

  std::string toString() const override;
  double scanNumberToOneOverK0(double scanNumber) const override;
  double scanNumberToVoltage(double scanNumber) const override;
  double oneOverK0ToScanNumber(double oneOverK0) const override;
  double voltageToScanNumber(double voltage) const override;
  double voltageToOneOverK0(double voltage) const override;
  double oneOverK0ToVoltage(double oneOverK0) const override;
  // Scan `end` is excluded: 3 to 6 yields the values of scans 3, 4 and 5.
  void scanNumberToOneOverK0(std::vector<double>& out, int begin, int end) const override;
  void scanNumberToVoltage(std::vector<double>& out, int begin, int end) const override;
  int getStrategy() const override { return 1; }

private:
  double intercept_;
  double slope_;
};

}  // namespace qarn::calibration::tims
