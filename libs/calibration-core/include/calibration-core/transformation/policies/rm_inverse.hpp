#pragma once

#include <calibration-core/interfaces/constants/functional.hpp>

namespace qarn::calibration::Transformation {

/// Turns a raw-to-mass policy around: what P computes as a raw value from a mass is, through this
/// policy, the mass of a raw value, and the other way round. The linear and ion-trap models, whose
/// calibration gives the mass as a polynomial of the raw value, use P = RMLinear<NoSquareRoot> or
/// RMQuadratic<NoSquareRoot>. A failure of P in one direction is raised in the swapped direction.
template <class P>
class RMInverse {
public:
  /// P's reading, with P's failures.
  void UpdateFunctionalConstants(ICalibrationConstantsFunctionalPtr const& functional) { inner_.UpdateFunctionalConstants(functional); }

  double MassToRaw(double mass) const { return inner_.RawToMass(mass); }
  double RawToMass(double raw) const { return inner_.MassToRaw(raw); }

  P const& Inner() const { return inner_; }

private:
  P inner_;
};

}  // namespace qarn::calibration::Transformation
