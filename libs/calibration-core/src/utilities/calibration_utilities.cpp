/*
 * Measures how well a calibration transformation reproduces reference masses, and looks up or sets
 * the decorators wrapped around it. The deviation methods convert all raw values at once through
 * massesOf, sum the squared errors, and differ only in the error function and the divisor they
 * hand to the shared templates; they report failure as -1, whereas CalcErrorInPPM lets exceptions
 * through. The decorator methods walk the chain with the detail::find functions and return
 * pointers that share ownership of the whole chain. Transformations are treated as shared, so new
 * index bounds go into a copy or a new outer wrapper.
 */
#include "utilities/calibration_utilities.hpp"

#include "utilities/decorator_chain.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace qarn::calibration {

namespace Utilities {

namespace {

/// The masses of the raw values, or false when the conversion throws.
bool massesOf(ICalibrationTransformator const& transformer, std::vector<double> const& raws, std::vector<double>& masses) {
  // Only exceptions derived from std::exception become false; anything else goes on to the caller.
  // After a failure the content of masses must not be used.
  try {
    transformer.RawToMass(raws, masses);
    return true;
  } catch (std::exception const&) {
    return false;
  }
}

double absoluteError(double reference, double mass) { return reference - mass; }
// In parts per million of the reference: a reference of 500 and a mass of 499.995 give 10. The
// sign is the reverse of that in CalcErrorInPPM, which no longer matters once the error is
// squared.
double relativeError(double reference, double mass) { return (reference - mass) / reference * 1e6; }

/// The sum of the squared errors over the first n pairs; pairs whose reference is not greater than
/// 0 add nothing when `positiveOnly` is set.
template <class Error>
double sumOfSquares(std::vector<double> const& references, std::vector<double> const& masses, std::size_t n, bool positiveOnly,
                    Error error) {
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Written as a negated comparison so that a NaN reference is skipped as well.
    if (positiveOnly && !(references[i] > 0.0)) continue;
    double const e = error(references[i], masses[i]);
    sum += e * e;
  }
  return sum;
}

// The spread of the errors about zero, not about their mean: the root of the squared sum over n -
// 1. Errors of 3 and 4 give sqrt(25 / 1) = 5. A result of -1 means a null transformation or a
// failed conversion.
template <class Error>
double stdDev(ICalibrationTransformatorPtr const& transformer, std::vector<double> const& raws,
              std::vector<double> const& references, bool positiveOnly, Error error) {
  std::vector<double> masses;
  if (!transformer || !massesOf(*transformer, raws, masses)) return -1.0;
  // Surplus values in the longer vector are ignored. The sum indexes masses up to n, so RawToMass
  // has to deliver one mass for each raw value.
  std::size_t const n = std::min(raws.size(), references.size());
  double const sum = sumOfSquares(references, masses, n, positiveOnly, error);
  // One pair would make the divisor 0, and with no pairs the unsigned n - 1 would wrap round.
  if (n < 2) return 0.0;
  return std::sqrt(sum / static_cast<double>(n - 1));
}

/// s divided by the bias factor c4(n) of the standard deviation of a normal sample; -1 where a gamma
/// value cannot be had.
double biasCorrected(double s, std::size_t n) {
  double const k = static_cast<double>(n);
  try {
    // For n = 2 the factor is gamma(0.5) * sqrt(0.5) / gamma(1), about 1.253. For n = 1 the
    // argument is 0, a pole of the gamma function, so the result is -1.
    double const numerator = boost::math::tgamma((k - 1.0) / 2.0);
    double const denominator = boost::math::tgamma(k / 2.0);
    if (!std::isfinite(numerator) || !std::isfinite(denominator) || denominator == 0.0) return -1.0;
    return s * numerator * std::sqrt((k - 1.0) / 2.0) / denominator;
  } catch (std::exception const&) {
    return -1.0;
  }
}

// Like stdDev, but divides by n - parameters and then corrects the bias: 5 pairs and 3 fitted
// parameters divide by 2. Pairs whose reference is not positive are left out of the sum for
// absolute errors too, unlike in stdDev.
template <class Error>
double stdDevWithParameters(ICalibrationTransformatorPtr const& transformer, std::vector<double> const& raws,
                            std::vector<double> const& references, std::uint32_t parameters, Error error) {
  std::vector<double> masses;
  if (!transformer || !massesOf(*transformer, raws, masses)) return -1.0;
  std::size_t const n = std::min(raws.size(), references.size());
  if (n == 0) return -1.0;
  double const sum = sumOfSquares(references, masses, n, true, error);
  // Must come before the subtraction below, which is unsigned and would wrap round when there are
  // more parameters than pairs.
  if (parameters >= n) return -1.0;
  double const s = std::sqrt(sum / static_cast<double>(n - parameters));
  return biasCorrected(s, n);
}

}  // namespace

double CalibrationUtilities::CalcErrorInPPM(ICalibrationTransformatorPtr transformer, double raw, double reference) const {
  // Tested before the transformer, so a reference that is zero, negative or NaN gives 0 even when
  // the transformer is null.
  if (!(reference > 0.0)) return 0.0;
  if (!transformer) QARN_THROW(std::invalid_argument("CalcErrorInPPM: need non-null trafo"));
  return (transformer->RawToMass(raw) - reference) / reference * 1e6;
}

void CalibrationUtilities::CalcErrorInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                                          std::vector<double> const& references, std::vector<double>& errors) const {
  std::size_t const n = std::min(raws.size(), references.size());
  errors.clear();
  errors.reserve(n);
  // A null transformer throws at the first pair with a positive reference; errors then holds the
  // results of the pairs before it.
  for (std::size_t i = 0; i < n; ++i) errors.push_back(CalcErrorInPPM(transformer, raws[i], references[i]));
}

double CalibrationUtilities::CalcStdDev(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                                        std::vector<double> const& references) const {
  return stdDev(transformer, raws, references, false, absoluteError);
}

double CalibrationUtilities::CalcStdDev(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                                        std::vector<double> const& references, std::uint32_t parameters) const {
  return stdDevWithParameters(transformer, raws, references, parameters, absoluteError);
}

double CalibrationUtilities::CalcStdDevInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                                             std::vector<double> const& references) const {
  return stdDev(transformer, raws, references, true, relativeError);
}

double CalibrationUtilities::CalcStdDevInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                                             std::vector<double> const& references, std::uint32_t parameters) const {
  return stdDevWithParameters(transformer, raws, references, parameters, relativeError);
}

ICalibrationTransformatorPtr CalibrationUtilities::SetIndexBounds(ICalibrationTransformatorPtr transformer, int lower,
                                                                  int upper) const {
  // Transformations are shared read-only: the bounds go into a copy of the whole chain, so the
  // decorators outside the checker (an HPC correction) stay in the result.
  if (GetIndexBoundsCheckingDecorator(transformer)) {
    ICalibrationTransformatorPtr copy(clone(transformer).release());
    // A plain pointer into the chain that copy owns. It is used without a null test because the
    // original chain was just found to contain a checker and the clone has the same decorators.
    ICalibrationTransformatorIndexBoundsChecker* checker = detail::findIndexBoundsChecker(*copy);
    checker->SetLowerIndexBound(lower);
    checker->SetUpperIndexBound(upper);
    return copy;
  }
  // Without a checker in the chain, a new one goes on the outside and wraps the given
  // transformation itself, not a copy.
  return boost::make_shared<Transformation::CalibrationTransformatorIndexBoundsChecker>(transformer, lower, upper);
}

namespace {

/// A bound as the checker clamps integer indices: truncated toward zero, saturating at the int
/// range; a NaN bound gives `ifNaN`.
int truncatedBound(double bound, int ifNaN) {
  // GetIndexBounds passes the int minimum for the lower bound and the maximum for the upper, so a
  // NaN bound reads as no limit on that side.
  if (std::isnan(bound)) return ifNaN;
  // The range tests have to precede the cast, since converting a double outside the int range is
  // undefined. So 1e12 gives the int maximum, while 2.9 gives 2 and -2.9 gives -2.
  if (bound >= 2147483647.0) return std::numeric_limits<int>::max();
  if (bound <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(bound);
}

}  // namespace

bool CalibrationUtilities::GetIndexBounds(ICalibrationTransformatorPtr transformer, int& lower, int& upper) const {
  auto const checker = GetIndexBoundsCheckingDecorator(transformer);
  // Without a checker, lower and upper keep the values the caller put in them.
  if (!checker) return false;
  lower = truncatedBound(checker->GetLowerIndexBound(), std::numeric_limits<int>::min());
  upper = truncatedBound(checker->GetUpperIndexBound(), std::numeric_limits<int>::max());
  return true;
}

bool CalibrationUtilities::HasHPCCorrection(ICalibrationTransformatorPtr const& transformer) const {
  return static_cast<bool>(GetHPCCorrectionDecorator(transformer));
}

boost::shared_ptr<ICalibrationTransformatorHPC const> CalibrationUtilities::GetHPCCorrectionDecorator(
    ICalibrationTransformatorPtr const& transformer) const {
  if (!transformer) return {};
  ICalibrationTransformatorHPC const* hpc = detail::findHpcDecorator(*transformer);
  if (hpc == nullptr) return {};
  // The aliasing constructor points at the decorator but shares ownership with transformer, so the
  // whole chain lives as long as the result does.
  return boost::shared_ptr<ICalibrationTransformatorHPC const>(transformer, hpc);
}

}  // namespace Utilities

// The returned checker is mutable and still part of the given chain: bounds set through it change
// the transformation for everyone who shares it. SetIndexBounds therefore uses this only to test
// for a checker and edits a clone.
boost::shared_ptr<ICalibrationTransformatorIndexBoundsChecker> ICalibrationUtilities::GetIndexBoundsCheckingDecorator(
    ICalibrationTransformatorPtr const& transformer) const {
  if (!transformer) return {};
  ICalibrationTransformatorIndexBoundsChecker* checker = detail::findIndexBoundsChecker(*transformer);
  if (checker == nullptr) return {};
  return boost::shared_ptr<ICalibrationTransformatorIndexBoundsChecker>(transformer, checker);
}

ICalibrationUtilitiesPtr createCalibrationUtilities() { return boost::make_shared<Utilities::CalibrationUtilities>(); }

}  // namespace qarn::calibration
