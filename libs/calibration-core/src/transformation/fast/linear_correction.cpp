/*
 * Approximates a target transformator by a base transformator whose D-index is corrected linearly.
 * determineLinearCorrection fits offset a and slope b over a mass range, and
 * linearCorrectionApproximation checks them and builds a LinearCorrectionTransformator around the
 * target. That object computes masses from indices with its functor, which evaluates the base at
 * the corrected index. A base with a lookup table gets a functor on the interpolator, any other
 * base a generic one.
 */
#include <calibration-core/transformation/fast/linear_correction.hpp>

#include "utilities/transformation_functors.hpp"

#include <qarn/diag/throw.hpp>
#include <stats-models/regression/linear.hpp>

#include <boost/pointer_cast.hpp>
#include <boost/throw_exception.hpp>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace {

/// printf-style formatting of one number.
std::string formatNumber(char const* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

/// An integer index through a D-index functor.
template <class F>
class IndexFunctor {
public:
  // Keeps a pointer and no copy, so the functor passed in must outlive this wrapper. The wrappers
  // below are temporaries around functor_ and end with the call.
  explicit IndexFunctor(F const& f) : f_(&f) {}
  double operator()(int index) const { return (*f_)(static_cast<double>(index)); }

private:
  F const* f_;
};

/// A D-index functor by reference (the drivers copy their functor).
template <class F>
class DIndexFunctor {
public:
  explicit DIndexFunctor(F const& f) : f_(&f) {}
  double operator()(double dIndex) const { return (*f_)(dIndex); }

private:
  F const* f_;
};

}  // namespace

template <class F>
LinearCorrectionTransformator<F>::LinearCorrectionTransformator(ICalibrationTransformatorConstPtr target, F functor,
                                                                std::string description)
    : ConstDecorator(std::move(target)), functor_(std::move(functor)), description_(std::move(description)) {
  // Checks through sharedDecoratee() since target has been moved from; a null target has already
  // been rejected by the base class. The negated comparison refuses a NaN offset as well.
  if (!(sharedDecoratee()->GetIndexOffset() == 0.0)) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("Target transformator needs to have index offset = 0."));
  }
}

template <class F>
std::unique_ptr<ICloneable> LinearCorrectionTransformator<F>::Clone() const {
  return std::make_unique<LinearCorrectionTransformator>(*this);
}

template <class F>
bool LinearCorrectionTransformator<F>::Equals(ICalibrationTransformator const&) const {
  BOOST_THROW_EXCEPTION(std::logic_error("Equals is not implemented."));
}

template <class F>
std::string LinearCorrectionTransformator<F>::ToString() const {
  // The description is fixed at construction, whereas the target text is produced anew on each
  // call.
  return "LinearCorrectionTransformator[\n Target=" + GetInternalTransformator().ToString() + " Transform=" + description_ +
         "\n ]";
}

template <class F>
double LinearCorrectionTransformator<F>::IndexWidthToMass(double, double) const {
  BOOST_THROW_EXCEPTION(std::logic_error("IndexWidthToMass is not implemented."));
}

template <class F>
void LinearCorrectionTransformator<F>::DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const {
  // The vector is converted by the functor alone; the exact target is not evaluated here.
  Functors::BatchTransformation(DIndexFunctor<F>(functor_), dIndices, masses);
}

template <class F>
void LinearCorrectionTransformator<F>::DIndexToMass(std::vector<double>& values) const {
  Functors::BatchTransformation(DIndexFunctor<F>(functor_), values);
}

template <class F>
void LinearCorrectionTransformator<F>::IndexToMass(int first, int last, std::vector<double>& masses) const {
  Functors::RangeTransformation(IndexFunctor<F>(functor_), first, last, masses);
}

template <class F>
void LinearCorrectionTransformator<F>::IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const {
  Functors::BatchTransformation(IndexFunctor<F>(functor_), indices, masses);
}

// The template members are defined in this file, so only these two functor types can be linked
// from elsewhere.
template class LinearCorrectionTransformator<LookupTableIndexToMzFunctor>;
template class LinearCorrectionTransformator<GenericIndexToMzFunctor>;

}  // namespace qarn::calibration::Transformation

namespace qarn::calibration {

// Fits the index difference between base and target as a linear function of the target index, so
// that base index = a + (b + 1) * target index. With a = 2 and b = 0.01, target index 1000 maps to
// 2 + 1010 = 1012, a difference of 12.
DeterminedLinearCorrection determineLinearCorrection(ICalibrationTransformator const& base,
                                                     ICalibrationTransformator const& target, double mzFrom, double mzTo) {
  constexpr int kPoints = 10;
  // Dividing by the number of points leaves mzTo itself unsampled: a range of 100 to 1100 has step
  // 100 and is sampled at 100, 200, up to 1000.
  double const step = (mzTo - mzFrom) / kPoints;
  std::vector<double> x(kPoints);
  std::vector<double> y(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    double const m = mzFrom + i * step;
    x[i] = target.MassToDIndex(m);
    // Regressing on the difference and not on the base index makes b the deviation from slope 1,
    // so identical transformators give a = 0 and b = 0.
    y[i] = base.MassToDIndex(m) - x[i];
  }
  DeterminedLinearCorrection c;
  if (!math::linearRegression(x, y, c.a, c.b)) {
    QARN_THROW(std::invalid_argument("something must be wrong with the transformators or m/z range"));
  }
  double sum = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    double const r = c.a + c.b * x[i] - y[i];
    sum += r * r;
  }
  // Root mean square of the residuals in index units, not in m/z, divided by the full number of
  // points.
  c.rms = std::sqrt(sum / kPoints);
  return c;
}

std::unique_ptr<ICalibrationTransformator> linearCorrectionApproximation(ICalibrationTransformatorConstPtr base,
                                                                         ICalibrationTransformatorConstPtr target, double a,
                                                                         double b) {
  using namespace Transformation;
  // Has to come first, as the next check already dereferences base.
  if (!base) BOOST_THROW_EXCEPTION(std::invalid_argument("Need non-null base transformator."));
  if (!(base->GetIndexOffset() == 0.0)) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("Base transformator needs to have index offset = 0."));
  }
  // The fit describes a difference, so the factor applied to a target index is b + 1.
  double const bPlusOne = b + 1.0;
  // At b = -1 all indices would collapse onto one, and below that their order would reverse. NaN
  // and positive infinity pass this comparison and are caught by the next check.
  if (bPlusOne <= 0.0) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("The value 'b + 1.0' (here " + formatNumber("%g", bPlusOne) +
                                                ") needs to be > 0 to preserve monotonicity."));
  }
  // A NaN or infinite map would turn every index of the target into NaN.
  if (!std::isfinite(bPlusOne)) {
    BOOST_THROW_EXCEPTION(
        std::invalid_argument("The value 'b + 1.0' (here " + formatNumber("%g", bPlusOne) + ") needs to be finite."));
  }
  if (!std::isfinite(a)) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("The value 'a' (here " + formatNumber("%g", a) + ") needs to be finite."));
  }

  std::string const tail = " [ Base=" + base->ToString() + " a = " + formatNumber("%.16g", a) +
                           ", b+1 = " + formatNumber("%.16g", bPlusOne) + " ]";
  // The choice depends on the outermost type of base: a table transformator wrapped in another
  // decorator is not recognised and takes the generic path, which uses the same a and b + 1.
  if (auto const lut = boost::dynamic_pointer_cast<LookupTableOptimizedTransformator const>(base)) {
    return std::make_unique<LinearCorrectionTransformator<LookupTableIndexToMzFunctor>>(
        std::move(target), LookupTableIndexToMzFunctor(lut->GetInterpolator(), a, bPlusOne), "LUT-optimized" + tail);
  }
  return std::make_unique<LinearCorrectionTransformator<GenericIndexToMzFunctor>>(
      std::move(target), GenericIndexToMzFunctor(base, a, bPlusOne), "Generic" + tail);
}

}  // namespace qarn::calibration
