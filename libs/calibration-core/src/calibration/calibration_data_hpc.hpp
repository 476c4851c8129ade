#pragma once

#include "calibration/calibration_data_tof.hpp"

#include <cstdint>

namespace qarn::calibration::Calibration {

/// High-precision calibration data: the time-of-flight record with the order of the correction
/// polynomial, offering the HPC and the TOF interface over the same fields.
class CalibrationDataHPC : public CalibrationDataTOF, public virtual ICalibrationDataHPC {
public:
  /// As the time-of-flight record, with polynomial order 0.
  CalibrationDataHPC() = default;
  CalibrationDataHPC(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ, double timeDelay,
                     double timeBase);
  CalibrationDataHPC(CalibrationDataHPC const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;
  // The same four accessors serve both interfaces.
  double GetTimeDelay() const override { return CalibrationDataTOF::GetTimeDelay(); }
  void SetTimeDelay(double const& timeDelay) override { CalibrationDataTOF::SetTimeDelay(timeDelay); }
  double GetTimeBase() const override { return CalibrationDataTOF::GetTimeBase(); }
  void SetTimeBase(double const& timeBase) override { CalibrationDataTOF::SetTimeBase(timeBase); }
  std::uint64_t GetOrderPolynomial() const override { return order_; }
  void SetOrderPolynomial(std::uint64_t order) override { order_ = order; }

private:
  std::uint64_t order_ = 0;
};

}  // namespace qarn::calibration::Calibration
