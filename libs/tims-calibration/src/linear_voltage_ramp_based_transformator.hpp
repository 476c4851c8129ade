#pragma once

#include <tims-calibration/i_transformator.hpp>
#include <tims-calibration/linearly_continued_function.hpp>

#include <boost/noncopyable.hpp>

#include <optional>

namespace qarn::calibration::tims {

/// The voltage model on the voltage magnitude x: K0 = c0 + c1 / x, so 1/K0 = g(x) = 1 / (c0 + c1 / x).
struct InverseMobilityModel {
  double c0 = 0;
  double c1 = 0;

  double operator()(double x) const { return 1.0 / (c1 / x + c0); }
  /// g'(x) = c1 / (c0 * x + c1)^2.
  double slope(double x) const {
    double const d = c0 * x + c1;
    return c1 / (d * d);
  }
  /// The magnitude x with g(x) = k.
  double inverse(double k) const { return c1 / (1.0 / k - c0); }
};

/// Strategy 2. The model works on the voltage magnitude (the voltage times the polarity factor,
/// -1 on a negative ramp), which is positive on every valid ramp.
class LinearVoltageRampBasedTransformator final : public virtual ILinearVoltageRampBasedTransformator,
                                                  private boost::noncopyable {
public:
  /// Without coefficients: `setCoefficients` must follow before any conversion (the makers do so).
  LinearVoltageRampBasedTransformator(LinearVoltageRamp const& ramp, double transitTime);

  std::string toString() const override;
  double scanNumberToOneOverK0(double scanNumber) const override;
  double scanNumberToVoltage(double scanNumber) const override;
  double oneOverK0ToScanNumber(double oneOverK0) const override;
  double voltageToScanNumber(double voltage) const override;
  double voltageToOneOverK0(double voltage) const override;
  double oneOverK0ToVoltage(double oneOverK0) const override;
  void scanNumberToOneOverK0(std::vector<double>& out, int begin, int end) const override;
  void scanNumberToVoltage(std::vector<double>& out, int begin, int end) const override;
  int getStrategy() const override { return 2; }

  LinearVoltageRamp getVoltageRamp() const override { return ramp_; }
  void setVoltageRamp(LinearVoltageRamp const& ramp) override;
  double getTransitTime() const override { return transitTime_; }
  void setTransitTime(double transitTime) override { transitTime_ = transitTime; }
  std::pair<std::int32_t, std::int32_t> getSignificantScanNumberRange() const override;
  int getPolynomialDegree() const override { return 1; }
  std::vector<double> getCoefficients() const override { return {model_.c0, model_.c1, vmin_, vmax_}; }
  void setCoefficients(std::vector<double> const& coefficients) override;

private:
  /// The continued model G of the voltage magnitude.
  double magnitudeToOneOverK0(double x) const { return continuation_->operator()(x); }
  /// The voltage magnitude of a 1/K0 value, the inverse of G.
  double oneOverK0ToMagnitude(double k) const { return continuation_->inverse(k); }

  LinearVoltageRamp ramp_;
  double polarity_;
  double transitTime_;
  InverseMobilityModel model_;
  double vmin_ = 0;
  double vmax_ = 0;
  std::optional<math::LinearlyContinuedFunction<InverseMobilityModel>> continuation_;
};

}  // namespace qarn::calibration::tims
