#pragma once

// Shared fixtures of the model tests: the five time-of-flight models built from plain numbers,
// records that lack a view the models need, a check for the attached stack trace, and the capture
// of log lines.

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_psd.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_zelt.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_zelt2.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_quadratic.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_linear.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_quadratic.hpp>

#include <boost/shared_ptr.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::test {

using Transformation::CalibrationTransformatorTOF2Cubic;
using Transformation::CalibrationTransformatorTOF2Linear;
using Transformation::CalibrationTransformatorTOF2Quadratic;
using Transformation::CalibrationTransformatorTOFLinear;
using Transformation::CalibrationTransformatorTOFQuadratic;

/// Time delay and time base of the physical record.
struct Grid {
  double delay = 0.0;
  double base = 1.0;
};

inline ICalibrationConstantsPhysicalTOFPtr physical(Grid g) { return createCalibrationConstantsPhysicalTOF(g.delay, g.base); }

inline CalibrationTransformatorTOFLinear tof1Linear(double c0, double c1, double c2 = 0.0, Grid g = {}) {
  return {createCalibrationConstantsFunctionalTOF1(c0, c1, c2), physical(g)};
}
inline CalibrationTransformatorTOFQuadratic tof1Quadratic(double c0, double c1, double c2, Grid g = {}) {
  return {createCalibrationConstantsFunctionalTOF1(c0, c1, c2), physical(g)};
}
inline CalibrationTransformatorTOF2Linear tof2Linear(double c0, double c1, double dm, Grid g = {}) {
  return {createCalibrationConstantsFunctionalTOF2(c0, c1, 0.0, 0.0, dm), physical(g)};
}
inline CalibrationTransformatorTOF2Quadratic tof2Quadratic(double c0, double c1, double c2, double dm, Grid g = {}) {
  return {createCalibrationConstantsFunctionalTOF2(c0, c1, c2, 0.0, dm), physical(g)};
}
inline CalibrationTransformatorTOF2Cubic tof2Cubic(double c0, double c1, double c2, double c3, double dm, Grid g = {}) {
  return {createCalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm), physical(g)};
}

/// The values a model converts without an error, for tests that feed it generated values.
struct Domain {
  double massLow = -50.0;
  double massHigh = 3000.0;
  double rawLow = 100.0;
  double rawHigh = 60000.0;
  /// Whether fixed edge values (0, -0, -2, 1, 150, 2000) outside a range are left out.
  bool clipEdges = false;
};

/// A model as the rest of the system holds it, with a label for failure messages.
struct NamedModel {
  std::string name;
  std::shared_ptr<ICalibrationTransformator> model;
  Domain domain;
  /// 0: conversions of a value give the same bits whichever way they are made. Otherwise the
  /// relative tolerance (of the larger of 1 and the value) within which the results of an
  /// iterative inversion may differ with its start value: for the conversions yielding masses
  /// (massOut) or taking them (massIn).
  double massOutTolerance = 0.0;
  double massInTolerance = 0.0;
};

/// One model of each class on instrument-like constants (flight times in ns, a digitizer grid of
/// 0.25 ns starting at 2 us, index offset 0.25), each with a mass shift where the class has one;
/// the fragment models (ZELT1 with the ignore-index-bounds flag set, ZELT2 with an enabled global
/// polynomial, PSD over TOF1) over the same grid.
std::vector<NamedModel> allModels();

/// The grid of allModels: 2 us delay, 0.25 ns per sample.
inline Grid instrumentGrid() { return {2000.0, 0.25}; }

/// Fragment polynomials on the grid of allModels (time correction 10 ns for ZELT1, 5 ns for ZELT2):
/// - ZELT1: mass about 1.2e-6 x^2 + 1e-5 x^1.5 of the corrected time x, calibrated at parent mass
///   800 and used at 600, calibration times 5000 to 50000 ns, indices 12040 to 192040.
/// - ZELT2: two parents at 500 and 1500 (raw about 150 + 900 w + 0.05 w^2 over w in [1, 60]),
///   measured parent mass 1000, interpolation mode 0, the global polynomial (0.001, 1.00002) at
///   1000 (enabled) or the identity, ignore flag set.
/// - PSD: SPC (0.5, 0.02, 0.98), OCP (1, 0, 0), URefFull 2000, USegment 1, parent mass 900,
///   calibration mass 1000, indices 0 to 200000: F(a) = 0.45045 + 0.018994 sqrt(a) + 0.98098 a.
ICalibrationPolynomialZELT1Ptr instrumentZelt1Polynomial(bool ignoreIndexBounds);
ICalibrationPolynomialZELT2Ptr instrumentZelt2Polynomial(bool globalEnabled);
ICalibrationPolynomialPSDFASTPtr instrumentPsdPolynomial();

/// True when the exception carries the stack trace attached by the project's throw routine.
bool hasStackTrace(std::exception const& e);

/// Runs `f` and returns the log lines it wrote. The test program sends WARN and above of every
/// logger, and everything of "qarn.calibration_core", to standard output.
std::string capturedLog(std::function<void()> const& f);

/// A first-generation functional record without a text form.
class UnwritableTOF1Constants : public virtual ICalibrationConstantsFunctionalTOF1 {
public:
  UnwritableTOF1Constants(double c0, double c1, double c2) : c0_(c0), c1_(c1), c2_(c2) {}
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<UnwritableTOF1Constants>(*this); }
  int GetCalibMode() const override { return -1; }
  void SetCalibMode(int const&) override {}
  bool Equals(ICalibrationConstantsFunctionalPtr const&) const override { return false; }
  int GetStrategyID() const override { return 1; }
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override { return "\tUnwritableTOF1Constants\n"; }
  double GetC0() const override { return c0_; }
  void SetC0(double const& v) override { c0_ = v; }
  double GetC1() const override { return c1_; }
  void SetC1(double const& v) override { c1_ = v; }
  double GetC2() const override { return c2_; }
  void SetC2(double const& v) override { c2_ = v; }
  double GetA0() const override { return c0_; }
  void SetA0(double const& v) override { c0_ = v; }
  double GetA1() const override { return 1e12 / c1_; }
  void SetA1(double const& v) override { c1_ = 1e12 / v; }
  double GetA2() const override { return c2_; }
  void SetA2(double const& v) override { c2_ = v; }
  bool GetTilt() const override { return false; }
  double GetA1Square() const override { return 1e12 / (c1_ * c1_); }

private:
  double c0_, c1_, c2_;
};

/// Time-of-flight physical constants that offer neither the linear view nor a text form.
class NonLinearPhysicalConstants : public virtual ICalibrationConstantsPhysicalTOF {
public:
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<NonLinearPhysicalConstants>(*this); }
  bool Equals(ICalibrationConstantsPhysicalPtr const&) const override { return false; }
  void AdaptRawIndexTransform(double, double) override {}
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override { return "\tNonLinearPhysicalConstants\n"; }
  double GetTimeDelay() const override { return 0.0; }
  void SetTimeDelay(double const&) override {}
  double GetTimeBase() const override { return 1.0; }
  void SetTimeBase(double const&) override {}
};

/// Time-of-flight physical constants with the linear view but without a text form.
class UnwritablePhysicalConstants : public virtual ICalibrationConstantsPhysicalTOF,
                                    public virtual ICalibrationConstantsPhysicalLinear {
public:
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<UnwritablePhysicalConstants>(*this); }
  bool Equals(ICalibrationConstantsPhysicalPtr const&) const override { return false; }
  void AdaptRawIndexTransform(double, double) override {}
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override { return "\tUnwritablePhysicalConstants\n"; }
  double GetTimeDelay() const override { return 0.0; }
  void SetTimeDelay(double const&) override {}
  double GetTimeBase() const override { return 1.0; }
  void SetTimeBase(double const&) override {}
  double GetA0() const override { return 0.0; }
  double GetA1() const override { return 1.0; }
};

/// Temperature-compensated records seen through the interface the models take.
ICalibrationConstantsFunctionalTOF1Ptr compensatedTOF1(double c0, double c1, double c2);
ICalibrationConstantsFunctionalTOF2Ptr compensatedTOF2(double c0, double c1, double c2, double c3, double dm);

}  // namespace qarn::calibration::test
