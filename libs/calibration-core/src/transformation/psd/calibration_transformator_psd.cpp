/*
 * Puts a PSD curve F on top of a wrapped transformation. Forward conversions let the wrapped
 * object turn raw values or indices into apparent masses, which F, a polynomial in the square root
 * of the apparent mass, then turns into masses; backward conversions invert F numerically first.
 * SetPSDPolynomial derives the curve, its valid range and its end slopes from the polynomial and
 * the wrapped object, and the conversions use that stored curve. Without a polynomial, apparent
 * mass and mass are the same.
 */
#include <calibration-core/transformation/psd/calibration_transformator_psd.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/serialization.hpp>
#include <calibration-core/serialization/transformation_text.hpp>
#include "serialization/blob_records.hpp"
#include <calibration-core/transformation/sample_index.hpp>

#include "utilities/transformation_functors.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/throw_exception.hpp>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace {

constexpr double kTwoTo32 = 4294967296.0;
/// The monotonicity test evaluates the curve at most this many times (fewer for polynomials of
/// more than 16 coefficients, so that its work stays near 2^24 multiply-adds); a longer range is
/// sampled with a stride.
constexpr std::int64_t kMaxMonotonicitySteps = std::int64_t{1} << 20;
constexpr std::int64_t kMaxMonotonicityWork = std::int64_t{1} << 24;
// Step limits of the two Newton phases in inverse(), so that neither can run forever.
constexpr int kNewtonFirstSteps = 101;
constexpr int kSafeguardedSteps = 100;
// Below this slope a Newton step is not attempted, which avoids dividing by almost zero.
constexpr double kFlatSlope = 1e-18;

// The clone's ownership moves to the shared pointer, so the decorator never works on the caller's
// object.
ICalibrationTransformatorPtr deepCopy(ICalibrationTransformatorPtr const& base) {
  return ICalibrationTransformatorPtr(clone(base).release());
}

ICalibrationPolynomialPSDPtr copyOf(ICalibrationPolynomialPSDPtr const& polynomial) {
  if (!polynomial) return {};
  return ICalibrationPolynomialPSDPtr(clone(polynomial).release());
}

// Zero has no sign here, so it matches nothing, not even another zero.
bool sameSign(double a, double b) { return (a < 0 && b < 0) || (a > 0 && b > 0); }

}  // namespace

// The curve F of apparent masses.

double CalibrationTransformatorPSD::Curve::inside(double a) const {
  // A negative argument has no real square root and gives 0, as does a curve without coefficients.
  if (a < 0 || coefficients.empty()) return 0.0;
  double const s = std::sqrt(a);
  double y = coefficients.back();
  // Horner's scheme in s, from the second-highest coefficient down to index 0; the test precedes
  // the decrement, so the unsigned index is safe at 0. Coefficients {1, 2, 3} at a = 4 (s = 2)
  // give 3, then 8, then 17.
  for (std::size_t k = coefficients.size() - 1; k-- > 0;) y = y * s + coefficients[k];
  return y;
}

// Caches F at both ends of the range. It has to run again whenever the coefficients or a bound
// change, or the cached masses belong to an older curve.
void CalibrationTransformatorPSD::Curve::refreshEnds() {
  massAtMin = inside(minAppMass);
  massAtMax = inside(maxAppMass);
}

bool CalibrationTransformatorPSD::Curve::valueAndSlope(double a, double& mass, double& slope) const {
  // Outside the range the slope is the stored continuation slope, not that of the polynomial; the
  // bounds themselves still count as inside.
  if (a < minAppMass || a > maxAppMass) {
    mass = value(a);
    slope = a < minAppMass ? dLowDeriv : dHighDeriv;
    return true;
  }
  // The derivative contains 1 / sqrt(a), so near zero both results are set to 0 and false reports
  // that there is no usable slope.
  if (a <= 1e-32 || coefficients.empty()) {
    mass = 0.0;
    slope = 0.0;
    return false;
  }
  double const s = std::sqrt(a);
  double power = 1.0;        // s^i
  double slopePower = 1 / s;  // s^(i-2), used from i = 1
  mass = 0.0;
  slope = 0.0;
  for (std::size_t i = 0; i < coefficients.size(); ++i) {
    mass += coefficients[i] * power;
    if (i >= 1) {
      // The derivative of c * a^(i/2) is (i/2) * c * a^(i/2 - 1), that is, s^(i-2). Coefficients
      // {1, 2, 3} at a = 4 give 0.5 * 2 * 0.5 + 1 * 3 * 1 = 3.5.
      slope += (0.5 * static_cast<double>(i)) * coefficients[i] * slopePower;
      slopePower *= s;
    }
    power *= s;
  }
  return true;
}

// Returns 1 if F rises from lo to hi, otherwise 0. It compares the end values, then values at
// whole apparent masses, then the slopes at lo, hi and the parent mass. Bounds out of range throw
// instead of returning 0.
int CalibrationTransformatorPSD::Curve::checkMonotonicity(double parentMass, double lo, double hi) const {
  // The whole apparent masses between the bounds are counted in 32 bits; bounds outside that range
  // (or not numbers) describe no spectrum.
  if (!(lo + 1 >= 0 && lo + 1 < kTwoTo32 && hi >= 0 && hi < kTwoTo32)) {
    std::ostringstream os;
    os.precision(17);
    os << "CalibrationTransformatorPSD::CheckMonotonicity: apparent-mass bounds outside [-1, 2^32): lo = " << lo
       << ", hi = " << hi;
    QARN_THROW(std::invalid_argument(os.str()));
  }
  // Written as a negated comparison so that a NaN value also counts as not rising.
  if (!(value(hi) > value(lo))) return 0;
  std::int64_t const n = static_cast<std::int64_t>(hi);
  // Truncating lo + 1 gives the next whole mass: lo = 799.999 starts at 800, and lo = -0.001
  // starts at 0.
  std::int64_t const k = static_cast<std::int64_t>(lo + 1);
  // With too few whole masses between the bounds, the rise between the end values decides alone.
  if (n == 0 || k >= n - 1) return 1;
  std::int64_t const last = n - 3;  // the pairs (i, i + 1) for i = k .. n - 3
  if (last >= k) {
    std::int64_t const count = last - k + 1;
    std::int64_t const perValue = std::max<std::int64_t>(16, static_cast<std::int64_t>(coefficients.size()));
    std::int64_t const maxSteps = std::max<std::int64_t>(1024, std::min(kMaxMonotonicitySteps, kMaxMonotonicityWork / perValue));
    // Rounded up to keep within maxSteps. For 3000000 pairs and up to 16 coefficients, maxSteps is
    // 1048576 and the stride becomes 3.
    std::int64_t const stride = count <= maxSteps ? 1 : (count + maxSteps - 1) / maxSteps;
    for (std::int64_t i = k; i <= last; i += stride) {
      // The last stride is cut at last + 1, so sampling does not run past the final pair.
      std::int64_t const next = stride == 1 ? i + 1 : std::min(i + stride, last + 1);
      // A fall is rejected, but equal neighbours pass, so flat stretches are allowed.
      if (value(static_cast<double>(i)) > value(static_cast<double>(next))) return 0;
    }
  }
  double mass = 0.0;
  double slopeLo = 0.0;
  double slopePm = 0.0;
  double slopeHi = 0.0;
  valueAndSlope(lo, mass, slopeLo);
  valueAndSlope(parentMass, mass, slopePm);
  valueAndSlope(hi, mass, slopeHi);
  // Slopes catch a fall too narrow for the whole-mass samples. A bound at or below zero that lies
  // in the range yields slope 0 and therefore passes.
  return (slopeLo < 0 || slopePm < 0 || slopeHi < 0) ? 0 : 1;
}

// Finds the apparent mass a with F(a) = mass. Start mode 1 tries free Newton steps from start and
// turns to the bracket if they fail; mode 0 halves the bracket once and starts in the middle of
// the kept half; other modes go straight to bracketed Newton from start. A target not enclosed by
// the end values yields the nearer end, though in mode 1 only after the free steps.
double CalibrationTransformatorPSD::Curve::inverse(double mass, double start, int startMode) const {
  double lo = minAppMassValue;
  double hi = maxAppMassValue;
  // The tolerance is relative: for mass 1000, F may miss by 1e-7.
  double const tol = 1e-10 * mass;
  // A start outside the bracket is replaced by its middle.
  if (start < lo || start > hi) start = (lo + hi) / 2;
  double f = 0.0;
  double d = 0.0;
  valueAndSlope(lo, f, d);
  double fl = f - mass;
  valueAndSlope(hi, f, d);
  double fh = f - mass;
  // The end whose mass is nearer to the target; it is the answer when the target cannot be
  // bracketed.
  double const closer = std::fabs(fl) < std::fabs(fh) ? lo : hi;

  double x = start;
  if (startMode == 1) {
    for (int step = 0; step < kNewtonFirstSteps; ++step) {
      valueAndSlope(x, f, d);
      if (std::fabs(f - mass) <= tol) return x;
      // On a flat curve x stays where it is, and the unchanged value ends the loop below.
      double const next = std::fabs(d) > kFlatSlope ? x - (f - mass) / d : x;
      bool const moved = next != x;
      x = next;
      if (x <= lo || x >= hi || !moved) break;
    }
    // Equal signs at both ends mean the mass is not enclosed. A product of 0, where an end hits
    // the mass exactly, still counts as enclosed.
    if (fl * fh > 0) return closer;
    x = (lo + hi) / 2;
  } else if (startMode == 0) {
    if (fl * fh > 0) return closer;
    double const mid = (lo + hi) / 2;
    double const fm = value(mid) - mass;
    // The half whose ends differ in sign is kept. With differences -10 at 100, 20 at 400 and -2 at
    // the middle 250, lo becomes 250 and x starts at 325.
    if (sameSign(fm, fl)) {
      lo = mid;
      fl = fm;
    } else {
      hi = mid;
      fh = fm;
    }
    x = (lo + hi) / 2;
  } else {
    if (fl * fh > 0) return closer;
  }

  // Newton on the bracket [lo, hi], falling back to its middle when a step leaves it.
  valueAndSlope(x, f, d);
  double fx = f - mass;
  if (std::fabs(fx) <= tol) return x;
  for (int step = 0; step < kSafeguardedSteps; ++step) {
    double next = std::fabs(d) > kFlatSlope ? x - fx / d : x;
    // Also catches steps that land exactly on an end, which would not shrink the bracket.
    if (next <= lo || next >= hi) next = (lo + hi) / 2;
    valueAndSlope(next, f, d);
    fx = f - mass;
    if (fl * fh > 0) return std::fabs(fl) > std::fabs(fh) ? hi : lo;
    // The new point replaces the end with the same sign, so the solution stays enclosed for the
    // next step.
    if (sameSign(fx, fl)) {
      lo = next;
      fl = fx;
    } else {
      hi = next;
      fh = fx;
    }
    x = next;
    if (std::fabs(fx) <= tol) return x;
  }
  // After the last allowed step the latest point is returned, even if it misses the tolerance.
  return x;
}

// Construction and setting the polynomial.

CalibrationTransformatorPSD::CalibrationTransformatorPSD(ICalibrationTransformatorPtr const& base,
                                                         ICalibrationPolynomialPSDPtr const& polynomial)
    : Decorator(deepCopy(base)) {
  // The base is cloned, but the polynomial is shared with the caller. The curve is a snapshot:
  // after changing the polynomial object, SetPSDPolynomial must be called again for the
  // conversions to follow.
  SetPSDPolynomial(polynomial);
}

// The copy gets its own clone of the polynomial and takes over the derived curve without computing
// it again.
CalibrationTransformatorPSD::CalibrationTransformatorPSD(CalibrationTransformatorPSD const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationTransformatorDecorator(),
      ICalibrationTransformatorPSD(),
      ICalibrationSerializationTransformators(),
      Decorator(other),
      ConstMethodsForwarder(),
      curve_(other.curve_),
      calibMode_(other.calibMode_),
      polynomial_(copyOf(other.polynomial_)) {}

std::unique_ptr<ICloneable> CalibrationTransformatorPSD::Clone() const {
  return std::make_unique<CalibrationTransformatorPSD>(*this);
}

void CalibrationTransformatorPSD::SetPSDPolynomial(ICalibrationPolynomialPSDPtr const& polynomial) {
  // Null removes the correction: the curve is reset and the mass conversions pass apparent masses
  // through.
  if (!polynomial) {
    polynomial_.reset();
    curve_ = Curve{};
    return;
  }
  // Everything is derived into a copy first, so a failure leaves the transformation as it was; the
  // continuation slopes carry over unless the polynomial's URefFull lets them be derived anew.
  Curve c = curve_;
  c.coefficients = polynomial->GetPolynomialCoefficients();
  c.minIndex = polynomial->GetMinArg();
  c.maxIndex = polynomial->GetMaxArg();
  // The wrapped object must already hold its final constants, since it supplies the range here.
  // The margin keeps the end indices inside: apparent masses 800 and 1000 give 799.999 and
  // 1000.001.
  c.minAppMass = GetInternalTransformator().DIndexToMass(c.minIndex) - 0.001;
  c.maxAppMass = GetInternalTransformator().DIndexToMass(c.maxIndex) + 0.001;
  c.refreshEnds();
  // At or below this threshold the range is neither checked nor narrowed.
  if (polynomial->GetURefFull() > 1e-12) {
    double const pm = polynomial->GetParentMass();
    int const ok = c.checkMonotonicity(pm, c.minAppMass, c.maxAppMass);
    double mass = 0.0;
    double slopeAtParent = 0.0;
    c.valueAndSlope(pm, mass, slopeAtParent);
    // Narrowing needs a rising curve at the parent mass; otherwise the full range stays, even
    // though the check failed.
    if (ok == 0 && slopeAtParent > 0) {
      // Narrow the range around the parent mass, from [0.8, 1.0] up to [0.6, 1.2] times it.
      double lo = 0.8 * pm;
      double hi = pm;
      // For a parent mass of 1000 the step is 50: lo tries 750, 700, 650 and 600, then hi tries
      // 1050, 1100, 1150 and 1200.
      double const step = 0.05 * pm;
      if (c.checkMonotonicity(pm, lo, pm) == 1) {
        for (int i = 0; i < 4; ++i) {
          lo -= step;
          if (c.checkMonotonicity(pm, lo, pm) == 0) {
            // A failed step is taken back: if 700 fails, lo returns to 750 and the search on this
            // side ends.
            lo += step;
            break;
          }
        }
      }
      if (c.checkMonotonicity(pm, lo, pm) == 1) {
        for (int i = 0; i < 4; ++i) {
          hi += step;
          if (c.checkMonotonicity(pm, lo, hi) == 0) {
            hi -= step;
            break;
          }
        }
      }
      // The bounds are stored after the search, because the checks above evaluate the curve with
      // the range still in c. If even the starting interval fails, it is used without being
      // widened.
      c.minAppMass = lo;
      c.maxAppMass = hi;
      c.refreshEnds();
    }
    double lowSlope = 0.0;
    double highSlope = 0.0;
    // Read just inside the bounds, where the slope comes from the coefficients and not from the
    // continuation slopes being replaced. A lower bound of -0.001 gives slope 0.
    c.valueAndSlope(c.minAppMass + 1e-6, mass, lowSlope);
    c.valueAndSlope(c.maxAppMass - 1e-6, mass, highSlope);
    c.dLowDeriv = lowSlope;
    c.dHighDeriv = highSlope;
  }
  // These magnitudes are the bracket of inverse(): a lower bound of -0.001 becomes 0.001, so the
  // search does not enter negative masses.
  c.minAppMassValue = std::fabs(c.minAppMass);
  c.maxAppMassValue = std::fabs(c.maxAppMass);
  // From here on nothing is computed any more; curve and polynomial are replaced together.
  curve_ = std::move(c);
  polynomial_ = polynomial;
}

int CalibrationTransformatorPSD::GetPSDMode() const { return polynomial_ ? polynomial_->GetPSDMode() : 3; }

bool CalibrationTransformatorPSD::ApparentMassToMassDer(double apparentMass, double& mass, double& slope) const {
  // Without a polynomial the mapping is the identity, hence slope 1.
  if (!polynomial_) {
    mass = apparentMass;
    slope = 1.0;
    return true;
  }
  return curve_.valueAndSlope(apparentMass, mass, slope);
}

int CalibrationTransformatorPSD::CheckMonotonicity(double parentMass, double lo, double hi) const {
  return curve_.checkMonotonicity(parentMass, lo, hi);
}

double CalibrationTransformatorPSD::MassToApparentMassImpl(double mass, double start, int startMode) const {
  if (!polynomial_) return mass;
  return curve_.inverse(mass, start, startMode);
}

double CalibrationTransformatorPSD::MassToApparentMass(double mass) const {
  if (!polynomial_) return mass;
  // Mode 0 chooses its own first point, so the start passed here does not influence the result.
  return curve_.inverse(mass, (curve_.minAppMass + curve_.maxAppMass) / 2, 0);
}

void CalibrationTransformatorPSD::ApparentMassesToMasses(std::vector<double> const& apparentMasses,
                                                         std::vector<double>& masses) const {
  Functors::BatchTransformation(Functors::ApparentMassToMassTransformFunctor<CalibrationTransformatorPSD>(*this), apparentMasses,
                                masses);
}

void CalibrationTransformatorPSD::ApparentMassesToMasses(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::ApparentMassToMassTransformFunctor<CalibrationTransformatorPSD>(*this), values);
}

void CalibrationTransformatorPSD::MassesToApparentMasses(std::vector<double> const& masses,
                                                         std::vector<double>& apparentMasses) const {
  // Input and output may be the same vector; the work is then done in place.
  if (&masses != &apparentMasses) apparentMasses = masses;
  MassesToApparentMasses(apparentMasses);
}

void CalibrationTransformatorPSD::MassesToApparentMasses(std::vector<double>& values) const {
  if (!polynomial_ || values.empty()) return;
  values[0] = MassToApparentMass(values[0]);
  // Runs forward because values[i - 1] already holds the solved apparent mass, which is a close
  // first guess when neighbouring masses are similar. For distant neighbours inverse() falls back
  // to the bracket, so sorted input is faster but not required.
  for (std::size_t i = 1; i < values.size(); ++i) values[i] = curve_.inverse(values[i], values[i - 1], 1);
}

// Conversions: the wrapped transformation's, then F (or F's inverse, then the wrapped one's).

double CalibrationTransformatorPSD::RawToMass(double raw) const {
  return apparentMassToMassElement(GetInternalTransformator().RawToMass(raw));
}
void CalibrationTransformatorPSD::RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const {
  GetInternalTransformator().RawToMass(raws, masses);
  // The output now holds apparent masses and is turned into masses in place; the other list
  // conversions work the same way.
  ApparentMassesToMasses(masses);
}
void CalibrationTransformatorPSD::RawToMass(std::vector<double>& values) const {
  GetInternalTransformator().RawToMass(values);
  ApparentMassesToMasses(values);
}
double CalibrationTransformatorPSD::DIndexToMass(double dIndex) const {
  return apparentMassToMassElement(GetInternalTransformator().DIndexToMass(dIndex));
}
void CalibrationTransformatorPSD::DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const {
  GetInternalTransformator().DIndexToMass(dIndices, masses);
  ApparentMassesToMasses(masses);
}
void CalibrationTransformatorPSD::DIndexToMass(std::vector<double>& values) const {
  GetInternalTransformator().DIndexToMass(values);
  ApparentMassesToMasses(values);
}
double CalibrationTransformatorPSD::IndexToMass(int index) const {
  return apparentMassToMassElement(GetInternalTransformator().IndexToMass(index));
}
void CalibrationTransformatorPSD::IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const {
  GetInternalTransformator().IndexToMass(indices, masses);
  ApparentMassesToMasses(masses);
}
void CalibrationTransformatorPSD::IndexToMass(int first, int last, std::vector<double>& masses) const {
  GetInternalTransformator().IndexToMass(first, last, masses);
  ApparentMassesToMasses(masses);
}

double CalibrationTransformatorPSD::MassToRaw(double mass) const {
  return GetInternalTransformator().MassToRaw(MassToApparentMass(mass));
}
void CalibrationTransformatorPSD::MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const {
  // The output serves as the intermediate buffer: F is undone first, then the wrapped conversion
  // runs in place.
  MassesToApparentMasses(masses, raws);
  GetInternalTransformator().MassToRaw(raws);
}
void CalibrationTransformatorPSD::MassToRaw(std::vector<double>& values) const {
  MassesToApparentMasses(values);
  GetInternalTransformator().MassToRaw(values);
}
int CalibrationTransformatorPSD::MassToIndex(double mass) const {
  return GetInternalTransformator().MassToIndex(MassToApparentMass(mass));
}
void CalibrationTransformatorPSD::MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const {
  // A separate buffer is needed because the result is a list of int, which cannot hold apparent
  // masses.
  std::vector<double> apparent;
  MassesToApparentMasses(masses, apparent);
  GetInternalTransformator().MassToIndex(apparent, indices);
}
double CalibrationTransformatorPSD::MassToDIndex(double mass) const {
  return GetInternalTransformator().MassToDIndex(MassToApparentMass(mass));
}
void CalibrationTransformatorPSD::MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const {
  MassesToApparentMasses(masses, dIndices);
  GetInternalTransformator().MassToDIndex(dIndices);
}
void CalibrationTransformatorPSD::MassToDIndex(std::vector<double>& values) const {
  MassesToApparentMasses(values);
  GetInternalTransformator().MassToDIndex(values);
}

double CalibrationTransformatorPSD::IndexWidthToMass(double mass, double indexWidth) const {
  double const d = MassToDIndex(mass);
  double lo = d - indexWidth / 2;
  double hi = d + indexWidth / 2;
  // A window reaching below index 0 is shifted, not cut: centre 3 and width 10 give -2 to 8, which
  // becomes 0 to 10.
  if (lo < 0) {
    hi = hi - lo;
    lo = 0;
  }
  // The absolute value keeps the width positive even where mass falls with the index.
  return std::fabs(DIndexToMass(hi) - DIndexToMass(lo));
}

double CalibrationTransformatorPSD::MassWidthToIndex(double mass, double massWidth) const {
  double low = mass - massWidth / 2;
  double high;
  double const m0 = IndexToMass(0);
  // The window may not start below the mass of index 0, and it keeps its width: with m0 = 100,
  // mass 100.5 and width 2, 99.5 to 101.5 becomes 100 to 102.
  if (m0 >= low) {
    low = m0;
    high = m0 + massWidth;
  } else {
    high = mass + massWidth / 2;
  }
  return std::fabs(MassToDIndex(high) - MassToDIndex(low));
}

// The rest of the interface.

void CalibrationTransformatorPSD::SetMeasurementModeInfo(IMeasurementModeInfoPtr const&) {
  QARN_THROW(std::runtime_error("CalibrationTransformatorPSD::SetMeasurementModeInfo: PSD transformator does not have measurement modes."));
}

// This and the next two calls change the wrapped transformation alone; the curve keeps the range
// derived in SetPSDPolynomial.
void CalibrationTransformatorPSD::SetIndexOffset(double indexOffset) { GetInternalTransformator().SetIndexOffset(indexOffset); }
void CalibrationTransformatorPSD::AssimilateIndexOffset() { GetInternalTransformator().AssimilateIndexOffset(); }
void CalibrationTransformatorPSD::AdaptRawIndexTransform(double raw, double rawSecond) {
  GetInternalTransformator().AdaptRawIndexTransform(raw, rawSecond);
}

bool CalibrationTransformatorPSD::Equals(ICalibrationTransformator const& other) const {
  auto const* decorator = dynamic_cast<ICalibrationTransformatorDecorator const*>(&other);
  if (decorator == nullptr) return false;
  // The wrapped transformations must match before the polynomials are compared; the derived curve
  // and calibMode_ take no part.
  if (!GetInternalTransformator().Equals(decorator->GetInternalTransformator())) return false;
  auto const* psd = dynamic_cast<ICalibrationTransformatorPSD const*>(&other);
  if (psd == nullptr) return false;
  ICalibrationPolynomialPSDPtr const theirs = psd->GetPSDPolynomial();
  // Without a polynomial here, the other side must have none either.
  if (!polynomial_) return !theirs;
  return polynomial_->Equals(theirs);
}

std::string CalibrationTransformatorPSD::ToString() const {
  std::ostringstream os;
  os << "CalibrationTransformatorPSD[ " << GetTransformatorSerializePraefix() << "\n";
  os << "\t" << GetInternalTransformator().ToString();
  if (polynomial_) os << "\t" << polynomial_->ToString();
  os << "\tPolynomial coefficients[";
  for (double c : curve_.coefficients) os << c << ",";
  os << "\t] \n";
  os << "\t calibMode = " << calibMode_ << "\n";
  os << "\t minIndex = " << curve_.minIndex << ", maxIndex = " << curve_.maxIndex << "\n";
  os << "\t minAppMass = " << curve_.minAppMass << ", maxAppMass = " << curve_.maxAppMass << "\n";
  os << "\t minAppMassValue = " << curve_.minAppMassValue << ", maxAppMassValue = " << curve_.maxAppMassValue << "\n";
  os << "\t dLowDeriv = " << curve_.dLowDeriv << ", dHighDeriv = " << curve_.dHighDeriv << "\n";
  os << "] \n";
  return os.str();
}

void CalibrationTransformatorPSD::SerializeToBlob(std::vector<unsigned char>& blob) const {
  // The block is complete before it is appended, so an exception while building it leaves the blob
  // unchanged.
  calibration::detail::appendBlock(blob, calibration::detail::psdBlock(*this));
}

void CalibrationTransformatorPSD::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

void CalibrationTransformatorPSD::SerializeDataToString(std::string& text) const {
  auto const fast = boost::dynamic_pointer_cast<ICalibrationPolynomialPSDFAST>(polynomial_);
  std::ostringstream os;
  os << GetTransformatorSerializePraefix() << ' ';
  SerializePraefixAndConstants(GetInternalTransformator(), os);
  // 2 announces the text of a fast polynomial, 0 that none follows; a polynomial of another kind
  // is also written as 0.
  os << (fast ? 2 : 0) << ' ';
  // Collected locally, so the exception below leaves the caller's text untouched.
  std::string block = os.str();
  if (fast) {
    auto const* serializable = dynamic_cast<ICalibrationSerializationConstants const*>(fast.get());
    if (serializable == nullptr) {
      QARN_THROW(std::invalid_argument(
          "CalibrationTransformatorPSD::SerializeDataToString: fastPolynomial is not of type ICalibrationSerializationConstantsPtr"));
    }
    serializable->SerializeToString(block);
  }
  block += std::to_string(calibMode_) + ' ';
  text += block;
  text += block;
}

}  // namespace qarn::calibration::Transformation
