#pragma once

namespace qdxsynth::detail {

/// A feature's elution profile: a Gaussian of `rtSigma` at `rtApex`, or with `rtTau` > 0 an
/// exponentially modified Gaussian (time constant `rtTau`) whose apex lies at `rtApex`.
struct Elution {
  double rtApex = 0.0;     ///< the profile's apex (seconds)
  double rtSigma = 0.0;
  double rtTau = 0.0;      ///< 0: Gaussian
  double rtCentre = 0.0;   ///< the Gaussian's centre (rtApex without a tail)
  double logPeak = 0.0;    ///< log of the unscaled profile at its apex

  static Elution gaussian(double apex, double sigma);
  /// The profile with its apex at `apex`: the Gaussian centre moved before it by the tail.
  static Elution tailing(double apex, double sigma, double tau);
  /// Weight at a time, 1 at the apex.
  double weight(double t) const;
  /// Times before and after the apex outside which the weight is negligible.
  double reachBefore() const { return 4.0 * rtSigma; }
  double reachAfter() const { return 4.0 * rtSigma + 8.0 * rtTau; }
};

}  // namespace qdxsynth::detail
