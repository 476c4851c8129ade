#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/optional.hpp>

#include <cstddef>
#include <vector>

namespace qarn::calibration {

/// Replaces the exact transformations of many spectra (targets) by a cheap approximation built
/// from one base transformation: a lookup table of the base's masses over all index points, read
/// at a + (b + 1) t for a target D-index t, with a and b fitted per target. Mass-to-index and every
/// other question still go to the exact target.
///
/// With an allowed maximum m/z error, every approximation is checked at ten test masses spread from
/// the mass of index 0 to that of the last index (|approximation.DIndexToMass(d) -
/// target.DIndexToMass(d)| at d = target.MassToDIndex(m)); one whose largest error exceeds the
/// maximum, or is NaN at any test mass, is not used: the target itself is handed back.
///
/// Never changed after construction: one activator may serve any number of threads at once, and
/// the approximations it hands out stay valid after it is gone.
class FastIndexToMzActivator {
public:
  /// Builds the lookup table of `base` over the indices 0..numIndexPoints - 1 (errors of
  /// enableLookupTableOptimization; an empty base throws "Decorator needs non-null decoratee.") and
  /// the test masses (errors of qarn::math::seq for a non-finite mass range). Then an allowed error
  /// below 0 or NaN throws std::invalid_argument "max_mz_abserr must be >= 0"; 0 is accepted.
  FastIndexToMzActivator(ICalibrationTransformatorConstPtr base, std::size_t numIndexPoints,
                         boost::optional<double> maxMzAbsErr = boost::none);

  /// The approximation of `target`, or `target` itself when a maximum is set and the approximation
  /// misses it. The error is measured when a maximum is set or either output is given; then
  /// `maxError` receives the largest error (NaN when any test mass gave NaN) and `mzAtMax` the test
  /// mass where it occurred (the first on ties). An empty target throws std::invalid_argument "Need
  /// non-null target transformator."; a failing fit or approximation throws (it never falls back to
  /// the target): see determineLinearCorrection and linearCorrectionApproximation.
  ICalibrationTransformatorConstPtr approximateElseOriginal(ICalibrationTransformatorConstPtr target,
                                                            double* maxError = nullptr, double* mzAtMax = nullptr) const;

  /// The largest m/z error of `approximation` against `exact` at the test masses (0 without test
  /// masses, NaN from the first test mass with a NaN error on); `mzAtMax` receives its test mass.
  double estimateMaxIndexToMzError(ICalibrationTransformator const& exact, ICalibrationTransformator const& approximation,
                                   double* mzAtMax = nullptr) const;

  /// The lookup-table transformation over the base.
  ICalibrationTransformatorConstPtr const& getLutTransformator() const { return lut_; }
  /// The test masses.
  std::vector<double> const& testMasses() const { return mz0_; }

  /// Ten masses from `from` in steps of (to - from) / 9 (qarn::math::seq, then the upper end
  /// restored or the list cut to ten); from = to gives two (from twice).
  static std::vector<double> makeMz0(double from, double to);

private:
  ICalibrationTransformatorConstPtr base_;
  ICalibrationTransformatorConstPtr lut_;
  double mzFirst_;
  double mzLast_;
  boost::optional<double> maxMzAbsErr_;
  std::vector<double> mz0_;
};

}  // namespace qarn::calibration
