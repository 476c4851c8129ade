#pragma once

#include <calibration-core/interfaces/constants/functional_computation_linear.hpp>

namespace qarn::calibration::Constants {

/// Stored coefficients A0, A1 for records whose linear coefficients are plain values. Abstract:
/// the record deriving from it supplies Clone.
class LinearFunctionalConstants : public virtual ICalibrationConstantsFunctionalComputationLinear {
public:
  LinearFunctionalConstants() = default;
  LinearFunctionalConstants(double a0, double a1) : a0_(a0), a1_(a1) {}
  LinearFunctionalConstants(LinearFunctionalConstants const&) = default;

  double GetA0() const override { return a0_; }
  void SetA0(double const& a0) override { a0_ = a0; }
  double GetA1() const override { return a1_; }
  void SetA1(double const& a1) override { a1_ = a1; }

private:
  double a0_ = 0.0;
  double a1_ = 1.0;
};

}  // namespace qarn::calibration::Constants
