#pragma once

#include <tims-calibration/i_transformator.hpp>

#include <exception>
#include <string>
#include <typeinfo>

namespace qarn::calibration::tims::test {

/// The message of the E thrown by f; a marker text when f throws something else or nothing.
template <class E, class F>
std::string thrownMessage(F&& f) {
  try {
    f();
  } catch (E const& e) {
    // The text is copied into the returned string before the exception object goes away. Types
    // derived from E are caught here as well, so the message tells more than the type.
    return e.what();
  } catch (...) {
    // A wrong exception type becomes an ordinary mismatch in the caller's comparison and does not
    // end the test early.
    return "<other exception>";
  }
  return "<no exception>";
}

/// A transformation of any strategy without the strategy-2 view.
class FakeTransformator : public ITransformator {
public:
  // The strategy number is stored unchecked, so a test can also pass one that no real
  // transformator reports. Even with 2 the object does not implement
  // ILinearVoltageRampBasedTransformator, and a dynamic_cast to it yields null.
  explicit FakeTransformator(int strategy) : strategy_(strategy) {}
  std::string toString() const override { return "fake"; }
  double scanNumberToOneOverK0(double) const override { return 0; }
  double scanNumberToVoltage(double) const override { return 0; }
  double oneOverK0ToScanNumber(double) const override { return 0; }
  double voltageToScanNumber(double) const override { return 0; }
  double voltageToOneOverK0(double) const override { return 0; }
  double oneOverK0ToVoltage(double) const override { return 0; }
  // The vector forms leave the output as it is: they neither clear it nor refuse an end below
  // begin.
  void scanNumberToOneOverK0(std::vector<double>&, int, int) const override {}
  void scanNumberToVoltage(std::vector<double>&, int, int) const override {}
  int getStrategy() const override { return strategy_; }

private:
  int strategy_;
};

/// A strategy-2 transformation with a chosen polynomial degree and ramp.
class FakeLvrTransformator : public ILinearVoltageRampBasedTransformator {
public:
  FakeLvrTransformator(int degree, LinearVoltageRamp ramp) : degree_(degree), ramp_(ramp) {}
  std::string toString() const override { return "fake lvr"; }
  double scanNumberToOneOverK0(double) const override { return 0; }
  double scanNumberToVoltage(double) const override { return 0; }
  double oneOverK0ToScanNumber(double) const override { return 0; }
  double voltageToScanNumber(double) const override { return 0; }
  double voltageToOneOverK0(double) const override { return 0; }
  double oneOverK0ToVoltage(double) const override { return 0; }
  void scanNumberToOneOverK0(std::vector<double>&, int, int) const override {}
  void scanNumberToVoltage(std::vector<double>&, int, int) const override {}
  int getStrategy() const override { return 2; }
  LinearVoltageRamp getVoltageRamp() const override { return ramp_; }
  // The one setter that is remembered; getVoltageRamp returns the new ramp afterwards.
  void setVoltageRamp(LinearVoltageRamp const& ramp) override { ramp_ = ramp; }
  double getTransitTime() const override { return 0; }
  void setTransitTime(double) override {}
  std::pair<std::int32_t, std::int32_t> getSignificantScanNumberRange() const override { return {0, 0}; }
  int getPolynomialDegree() const override { return degree_; }
  // Four fixed values whatever degree was chosen, so degree and coefficient count can disagree on
  // purpose or by accident in a test.
  std::vector<double> getCoefficients() const override { return {0.2, 300, 100, 2000}; }
  void setCoefficients(std::vector<double> const&) override {}

private:
  int degree_;
  LinearVoltageRamp ramp_;
};

}  // namespace qarn::calibration::tims::test
