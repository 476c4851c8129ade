#pragma once

// Raw-to-mass policies of the transformation template. Each policy reads its coefficients once,
// when the transformation is built, and afterwards converts with plain inline arithmetic: no
// allocation, no virtual call. All coefficients are 0 until UpdateFunctionalConstants runs.

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_computation_cubic.hpp>
#include <calibration-core/interfaces/constants/functional_computation_linear.hpp>
#include <calibration-core/interfaces/constants/functional_computation_quadratic.hpp>
#include <calibration-core/interfaces/constants/functional_computation_shift.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <cmath>
#include <type_traits>

namespace qarn::calibration::Transformation {

namespace detail {

/// Thrown (plainly, as std::logic_error) when the inverse of a quadratic or cubic model has no real
/// solution: "complex valued solution in computation due to invalid calibration constants/value range".
/// Kept out of line so the conversions stay small enough to inline.
[[noreturn]] void throwComplexSolution();

/// std::invalid_argument with a stack trace: "qarn::calibration::Transformation::<policy>::
/// UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr funConsts):", a line break,
/// 13 tabs and "funConsts is not of type <view>.".
[[noreturn]] void throwMissingFunctionalView(char const* policy, char const* view);

/// The record's coefficient view V, valid while `functional` holds the record; throws
/// throwMissingFunctionalView when it has none. The cast's outcome is remembered per record type:
/// every transformation built from a stored calibration passes here.
template <class V>
V const* functionalView(ICalibrationConstantsFunctionalPtr const& functional, char const* policy, char const* view) {
  V const* const typed = rememberedCast<V const*>(functional.get());
  if (typed == nullptr) throwMissingFunctionalView(policy, view);
  return typed;
}

}  // namespace detail

/// Argument transform of the time-of-flight models: the signed square root forward and the signed
/// square back, so that masses below the origin map to raw values below it and every real input has
/// a result. Zero and NaN take the non-negative branch.
struct SquareRoot {
  static double Forward(double x) { return x < 0 ? -std::sqrt(-x) : std::sqrt(x); }
  static double Inverse(double y) { return y < 0 ? -(y * y) : y * y; }
  /// The linear coefficient of the quadratic that RMQuadratic's inverse solves: the signed root of A1.
  static double QuadraticB(double a1) { return a1 >= 0 ? std::sqrt(a1) : -std::sqrt(-a1); }
  /// The constant part of that quadratic's discriminant: A1 itself, signed.
  static double QuadraticDelta(double a1) { return a1; }
};

/// Argument transform of the plain and ion-trap models: the identity.
struct NoSquareRoot {
  static double Forward(double x) { return x; }
  static double Inverse(double y) { return y; }
  static double QuadraticB(double a1) { return a1; }
  static double QuadraticDelta(double a1) { return a1 * a1; }
};

/// raw = A0 + S::Forward(mass * A1) and back mass = S::Inverse(raw - A0) / A1; never throws.
template <class S>
class RMLinear {
public:
  /// Reads A0 and A1 of ICalibrationConstantsFunctionalComputationLinear; a record without that view
  /// throws std::invalid_argument with a stack trace.
  void UpdateFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) {
    auto const view = detail::functionalView<ICalibrationConstantsFunctionalComputationLinear>(
        functional, "RMLinear", "ICalibrationConstantsFunctionalComputationLinear");
    a0_ = view->GetA0();
    a1_ = view->GetA1();
  }

  double MassToRaw(double x) const { return a0_ + S::Forward(x * a1_); }
  double RawToMass(double y) const { return S::Inverse(y - a0_) / a1_; }

  double GetA0() const { return a0_; }
  double GetA1() const { return a1_; }

private:
  double a0_ = 0.0;
  double a1_ = 0.0;
};

/// raw = A0 + S::Forward(A1 * mass) + A2 * mass (S = SquareRoot), or A0 + A1 * x + A2 * x^2
/// (S = NoSquareRoot). The inverse solves the quadratic without cancellation and is odd about A0;
/// a negative discriminant throws std::logic_error (detail::throwComplexSolution).
template <class S>
class RMQuadratic {
public:
  /// Reads A0, A1 and A2 of ICalibrationConstantsFunctionalComputationQuadratic; a record without
  /// that view throws std::invalid_argument with a stack trace.
  void UpdateFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) {
    auto const view = detail::functionalView<ICalibrationConstantsFunctionalComputationQuadratic>(
        functional, "RMQuadratic", "ICalibrationConstantsFunctionalComputationQuadratic");
    a0_ = view->GetA0();
    a1_ = view->GetA1();
    a2_ = view->GetA2();
    sigma_ = a1_ < 0 ? -1.0 : 1.0;
    b_ = S::QuadraticB(a1_);
    delta_ = S::QuadraticDelta(a1_);
  }

  double MassToRaw(double x) const {
    if constexpr (std::is_same_v<S, NoSquareRoot>) {
      return a0_ + a1_ * x + a2_ * x * x;
    } else {
      return a0_ + S::Forward(a1_ * x) + a2_ * x;
    }
  }

  double RawToMass(double y) const {
    // delta + 4 * A2 * |y - A0|, written so that the distance is formed without a sign change.
    double const discriminant = y < a0_ ? delta_ - 4 * a2_ * (y - a0_) : delta_ - 4 * a2_ * (a0_ - y);
    if (discriminant < 0) detail::throwComplexSolution();
    double const q = -0.5 * (sigma_ * std::sqrt(discriminant) + b_);
    return S::Inverse((a0_ - y) / q);
  }

  double GetA0() const { return a0_; }
  double GetA1() const { return a1_; }
  double GetA2() const { return a2_; }
  /// The numbers RawToMass derives from A1: the sign of the root, S::QuadraticB and
  /// S::QuadraticDelta of A1 (for the vectorised conversions, which must use the same ones).
  double GetSigma() const { return sigma_; }
  double GetQuadraticB() const { return b_; }
  double GetQuadraticDelta() const { return delta_; }

private:
  double a0_ = 0.0;
  double a1_ = 0.0;
  double a2_ = 0.0;
  double sigma_ = 0.0;  // -1 when A1 < 0, else +1
  double b_ = 0.0;      // S::QuadraticB(A1)
  double delta_ = 0.0;  // S::QuadraticDelta(A1)
};

/// raw = ((A3 * x + A2) * x + b) * x + A0 with x = S::Forward(mass) and b the signed root of A1.
/// The inverse takes the quadratic estimate (the cubic term ignored, exactly RMQuadratic's inverse)
/// and, for a positive estimate and A3 != 0, corrects it by a scale step and two Newton steps with
/// one slope. It is exact for A3 = 0 and approximate otherwise. Only S = SquareRoot is used.
template <class S>
class RMCubic {
public:
  /// Reads A0, A1, A2 and A3 of ICalibrationConstantsFunctionalComputationCubic; a record without
  /// that view throws std::invalid_argument with a stack trace.
  void UpdateFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) {
    auto const view = detail::functionalView<ICalibrationConstantsFunctionalComputationCubic>(
        functional, "RMCubic", "ICalibrationConstantsFunctionalComputationCubic");
    a0_ = view->GetA0();
    double const a1 = view->GetA1();
    a2_ = view->GetA2();
    a3_ = view->GetA3();
    sigma_ = a1 < 0 ? -1.0 : 1.0;
    b_ = S::QuadraticB(a1);
    delta_ = S::QuadraticDelta(a1);
  }

  double MassToRaw(double v) const { return polynomial(S::Forward(v)); }

  double RawToMass(double t) const {
    double const discriminant = t < a0_ ? delta_ - (t - a0_) * 4 * a2_ : delta_ - 4 * (a0_ - t) * a2_;
    if (discriminant < 0) detail::throwComplexSolution();
    double x = (a0_ - t) / (-0.5 * (sigma_ * std::sqrt(discriminant) + b_));
    if (x > 0 && !(a3_ == 0)) {
      double const predicted = polynomialAtRoundTrip(x);
      double const x1 = x * t / (predicted > 20.0 ? predicted : 20.0);
      double const slope = (3 * a3_ * x1 + 2 * a2_) * x1 + b_;
      double const x2 = x1 - (polynomialAtRoundTrip(x1) - t) / slope;
      x = x2 - (polynomialAtRoundTrip(x2) - t) / slope;
    }
    return S::Inverse(x);
  }

  double GetA0() const { return a0_; }
  double GetA2() const { return a2_; }
  double GetA3() const { return a3_; }
  double GetB() const { return b_; }

private:
  double polynomial(double x) const { return ((a3_ * x + a2_) * x + b_) * x + a0_; }
  // The forward polynomial at the iterate as a mass would give it: the root of its signed square.
  // In binary floating point sqrt(x * x) is exactly |x| unless the square overflows or underflows,
  // so inside 2^-511 <= |x| <= 2^511 the iterate itself is used (same bits, three roots fewer per
  // value); outside, and for NaN, the round trip is taken as it is.
  double polynomialAtRoundTrip(double x) const {
    double const magnitude = std::fabs(x);
    if (magnitude >= 0x1p-511 && magnitude <= 0x1p511) return polynomial(x);
    return polynomial(S::Forward(S::Inverse(x)));
  }

  double a0_ = 0.0;
  double a2_ = 0.0;
  double a3_ = 0.0;
  double sigma_ = 0.0;
  double b_ = 0.0;
  double delta_ = 0.0;
};

/// Wraps a raw-to-mass policy P with the mass shift dm of the second-generation time-of-flight
/// models: raw = P.MassToRaw(mass + dm), mass = P.RawToMass(raw) - dm.
template <class P>
class RMShift {
public:
  /// Reads dm of ICalibrationConstantsFunctionalComputationShift, then lets P read the same record.
  /// A record without the shift view throws std::invalid_argument with a stack trace.
  void UpdateFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) {
    auto const view = detail::functionalView<ICalibrationConstantsFunctionalComputationShift>(
        functional, "RMShift", "ICalibrationConstantsFunctionalComputationShift");
    dm_ = view->GetDM();
    inner_.UpdateFunctionalConstants(functional);
  }

  double MassToRaw(double m) const { return inner_.MassToRaw(m + dm_); }
  double RawToMass(double t) const { return inner_.RawToMass(t) - dm_; }

  double GetDM() const { return dm_; }
  P const& Inner() const { return inner_; }

private:
  double dm_ = 0.0;
  P inner_;
};

}  // namespace qarn::calibration::Transformation
