#pragma once

#include <calibration-core/interfaces/constants/functional_computation_quadratic.hpp>

namespace qarn::calibration::Constants {

/// Stored coefficients A0, A1, A2 and a tilt flag for records whose quadratic coefficients are plain
/// values. Abstract: the record deriving from it supplies Clone.
class QuadraticFunctionalConstants : public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
  QuadraticFunctionalConstants() = default;
  QuadraticFunctionalConstants(double a0, double a1, double a2) : a0_(a0), a1_(a1), a2_(a2) {}
  QuadraticFunctionalConstants(QuadraticFunctionalConstants const&) = default;

  double GetA0() const override { return a0_; }
  void SetA0(double const& a0) override { a0_ = a0; }
  double GetA1() const override { return a1_; }
  void SetA1(double const& a1) override { a1_ = a1; }
  double GetA2() const override { return a2_; }
  void SetA2(double const& a2) override { a2_ = a2; }
  bool GetTilt() const override { return tilt_; }
  void SetTilt(bool const& tilt) { tilt_ = tilt; }
  /// The square of what GetA1 returns, so a record overriding GetA1 gets the square of its own A1.
  double GetA1Square() const override {
    double const a1 = GetA1();
    return a1 * a1;
  }

private:
  double a0_ = 0.0;
  double a1_ = 1.0;
  double a2_ = 0.0;
  bool tilt_ = true;
};

}  // namespace qarn::calibration::Constants
