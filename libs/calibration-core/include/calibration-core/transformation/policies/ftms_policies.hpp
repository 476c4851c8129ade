#pragma once

// The policies of the Fourier-transform models: the reciprocal mass argument, the quadratic in it
// inverted by the flipped continued solver, the index clamp to the spectrum's points and the
// constants setting that copies the functional modes into the physical record.

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_computation_quadratic.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/policies/flipped_quadratic.hpp>

namespace qarn::calibration::Transformation {

/// Hands P the reciprocal mass: raw = P.MassToRaw(1 / m), m = 1 / P.RawToMass(raw).
template <class P>
class RMReciprocal {
public:
  void UpdateFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) { inner_.UpdateFunctionalConstants(functional); }

  double MassToRaw(double mass) const { return inner_.MassToRaw(1.0 / mass); }
  double RawToMass(double raw) const { return 1.0 / inner_.RawToMass(raw); }

  P const& Inner() const { return inner_; }

private:
  P inner_;
};

/// raw = (A1 x + A0) + x x A2, inverted by solveFlippedContinuedQuadraticEquation(A2, A1, A0 - raw),
/// which never fails for A2 != 0 (beyond the vertex it continues the root) and throws its
/// degenerate errors for A2 = 0 and A1 <= 0.
class RMQuadraticTilt {
public:
  /// Reads A0, A1 and A2 of ICalibrationConstantsFunctionalComputationQuadratic; a record without
  /// that view throws std::invalid_argument with a stack trace.
  void UpdateFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) {
    auto const view = detail::functionalView<ICalibrationConstantsFunctionalComputationQuadratic>(
        functional, "RMQuadraticTilt", "ICalibrationConstantsFunctionalComputationQuadratic");
    a0_ = view->GetA0();
    a1_ = view->GetA1();
    a2_ = view->GetA2();
  }

  double MassToRaw(double x) const { return (a1_ * x + a0_) + x * x * a2_; }
  double RawToMass(double raw) const { return solveFlippedContinuedQuadraticEquation(a2_, a1_, a0_ - raw); }

  double GetA0() const { return a0_; }
  double GetA1() const { return a1_; }
  double GetA2() const { return a2_; }

private:
  double a0_ = 0.0;
  double a1_ = 0.0;
  double a2_ = 0.0;
};

/// Clamps a D-index to the points of an FTMS spectrum: at or beyond size to size - 1, then below 0
/// (and NaN) to 0; with size 0 every index becomes 0.
class FTMSIndexChecker {
public:
  /// Reads the size of ICalibrationConstantsPhysicalFTMS; other physical constants throw
  /// std::logic_error with a stack trace.
  void UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr const& physical);

  double Check(double dIndex) const {
    if (dIndex >= size_) dIndex = size_ - 1;
    return dIndex > 0 ? dIndex : 0.0;
  }

  double GetSize() const { return size_; }

private:
  double size_ = 0.0;
};

/// A raw-to-index policy RI whose index side is clamped by Checker: raw = RI(Check(d)) and
/// d = Check(RI^-1(raw)). The integer index of a raw value or mass is the clamped D-index plus 0.5,
/// truncated.
template <class RI, class Checker>
class IndexCheck {
public:
  /// RI reads the physical constants first, then the checker (each with its own failure).
  void UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr const& physical) {
    inner_.UpdatePhysicalConstants(physical);
    checker_.UpdatePhysicalConstants(physical);
  }

  double DIndexToRaw(double dIndex, double indexOffset) const { return inner_.DIndexToRaw(checker_.Check(dIndex), indexOffset); }
  double RawToDIndex(double raw, double indexOffset) const { return checker_.Check(inner_.RawToDIndex(raw, indexOffset)); }

  RI const& Inner() const { return inner_; }
  Checker const& GetChecker() const { return checker_; }

private:
  RI inner_;
  Checker checker_;
};

/// Copies the functional constants' FTMS raw mode and calibration mode into the FTMS physical
/// constants, whose raw origin and step depend on them. Records of other kinds are left as they
/// are: the conversion policies that read them next report what they lack.
class ConstantsSettingAdjustForFTMS {
public:
  void Apply(ICalibrationConstantsFunctionalPtr& functional, ICalibrationConstantsPhysicalPtr& physical) const;
};

}  // namespace qarn::calibration::Transformation
