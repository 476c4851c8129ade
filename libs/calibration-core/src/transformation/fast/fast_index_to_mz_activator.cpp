/*
 * Replaces exact index-to-m/z transformators by faster approximations that share one lookup table.
 * The constructor tabulates a base transformator once; approximateElseOriginal then fits a linear
 * index correction from each target to that base and applies it on top of the table. If an error
 * limit is set, the result is checked at ten masses and the exact target is returned when it
 * fails.
 */
#include <calibration-core/transformation/fast/fast_index_to_mz_activator.hpp>

#include <calibration-core/transformation/fast/linear_correction.hpp>
#include <calibration-core/transformation/fast/lookup_table_optimization.hpp>

#include <math-base/seq.hpp>

#include <boost/throw_exception.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::calibration {

// The initializers read base_ because the parameter has been moved from, so base_ has to be
// declared before the members computed from it. Building lut_ also rejects a point count of zero,
// which would otherwise wrap in numIndexPoints - 1.
FastIndexToMzActivator::FastIndexToMzActivator(ICalibrationTransformatorConstPtr base, std::size_t numIndexPoints,
                                               boost::optional<double> maxMzAbsErr)
    : base_(std::move(base)),
      lut_(enableLookupTableOptimization(base_, numIndexPoints)),
      mzFirst_(base_->IndexToMass(0)),
      mzLast_(base_->IndexToMass(static_cast<int>(numIndexPoints - 1))),
      maxMzAbsErr_(maxMzAbsErr),
      mz0_(makeMz0(mzFirst_, mzLast_)) {
  // The negated comparison also rejects NaN, which a plain "< 0.0" would let through.
  if (maxMzAbsErr_ && !(*maxMzAbsErr_ >= 0.0)) BOOST_THROW_EXCEPTION(std::invalid_argument("max_mz_abserr must be >= 0"));
}

// Gives ten evenly spaced masses including both ends: 100 to 1000 has step 900 / 9 = 100. The size
// is corrected afterwards because rounding of the step can cost or add a last point.
std::vector<double> FastIndexToMzActivator::makeMz0(double from, double to) {
  constexpr std::size_t kCount = 10;
  double const step = (to - from) / (kCount - 1);
  std::vector<double> v;
  math::seq(from, to, step, v);
  if (v.size() < kCount) {
    v.push_back(v.back() + step);
  } else if (v.size() > kCount) {
    v.resize(kCount);
  }
  return v;
}

// Compares both models at the same exact D-index, so the result is a pure m/z error. It is an
// estimate from the sampled masses, not a bound. Ties keep the first mass, and mzAtMax stays
// unwritten if no error exceeds zero.
double FastIndexToMzActivator::estimateMaxIndexToMzError(ICalibrationTransformator const& exact,
                                                         ICalibrationTransformator const& approximation,
                                                         double* mzAtMax) const {
  double err = 0.0;
  for (double m : mz0_) {
    double const d = exact.MassToDIndex(m);
    double const e = std::fabs(approximation.DIndexToMass(d) - exact.DIndexToMass(d));
    // A NaN error is as large as an error gets: it decides, and no later mass can outdo it.
    if (e > err || std::isnan(e)) {
      err = e;
      if (mzAtMax != nullptr) *mzAtMax = m;
      if (std::isnan(e)) break;
    }
  }
  return err;
}

ICalibrationTransformatorConstPtr FastIndexToMzActivator::approximateElseOriginal(ICalibrationTransformatorConstPtr target,
                                                                                  double* maxError, double* mzAtMax) const {
  if (!target) BOOST_THROW_EXCEPTION(std::invalid_argument("Need non-null target transformator."));
  // The fit uses the exact base and not the table, which keeps interpolation errors out of the
  // coefficients.
  DeterminedLinearCorrection const c = determineLinearCorrection(*base_, *target, mzFirst_, mzLast_);
  std::unique_ptr<ICalibrationTransformator> approximation = linearCorrectionApproximation(lut_, target, c.a, c.b);
  if (maxMzAbsErr_ || maxError != nullptr || mzAtMax != nullptr) {
    double const err = estimateMaxIndexToMzError(*target, *approximation, mzAtMax);
    if (maxError != nullptr) *maxError = err;
    // An error equal to the limit is accepted. NaN needs its own test because it compares false
    // with any limit.
    if (maxMzAbsErr_ && (err > *maxMzAbsErr_ || std::isnan(err))) return target;
  }
  return ICalibrationTransformatorConstPtr(approximation.release());
}

}  // namespace qarn::calibration
