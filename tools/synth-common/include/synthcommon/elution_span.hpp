#pragma once

#include <synthcommon/random.hpp>

namespace synthcommon {

/// The retention times [first, last] that planted features elute in, and the draws of a
/// feature's elution inside them: the Gaussian keeps 3 sigma inside where it can.
class ElutionSpan {
 public:
  ElutionSpan() = default;
  /// `sigmaCap` bounds every drawn sigma.
  ElutionSpan(double first, double last, double sigmaCap) : first_(first), last_(last), sigmaCap_(sigmaCap) {}

  /// A sigma uniform in [low, high], at most the cap.
  double sigma(Rng& rng, double low, double high) const;
  /// An apex uniform in [first + 3 sigma, last - 3 sigma], the middle when that is empty.
  double apex(Rng& rng, double sigma) const;
  /// An apex inside the window of `window` seconds around the middle and 3 sigma inside the span,
  /// the middle when that is empty.
  double denseApex(Rng& rng, double sigma, double window) const;

 private:
  double first_ = 0.0;
  double last_ = 0.0;
  double sigmaCap_ = 1.0;
};

}  // namespace synthcommon
