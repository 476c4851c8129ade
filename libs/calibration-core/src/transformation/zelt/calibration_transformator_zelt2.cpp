/*
 * Turns raw values into masses by inverting up to two polynomials in turn: one gives the
 * time-corrected raw value for w, the square root of the mass, the other gives the corrected mass
 * for the mass. A new polynomial, parent mass or interpolation mode takes the same path:
 * InitInternalData() on the polynomial, evaluate() to derive the functions without touching a
 * member, then install() to store them together. The conversions read those stored functions and
 * not the polynomial object, so a change to the polynomial counts only after that path has run.
 */
#include <calibration-core/transformation/zelt/calibration_transformator_zelt2.hpp>

#include <calibration-core/serialization/transformation_text.hpp>
#include "serialization/blob_records.hpp"
#include <calibration-core/transformation/zelt/calibration_polynomial_simple.hpp>
#include <calibration-core/utilities/serialize_vector.hpp>
#include <calibration-core/utilities/monotonic_range.hpp>

#include "transformation/zelt/zelt_transformator_impl.hpp"

#include <math-functions/root_search.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/throw_exception.hpp>

#include <vigra/polynomial.hxx>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

template class ZeltTransformator<CalibrationTransformatorZELT2>;

namespace {

char const* const kLoggerName = "qarn.calibration_core.Zelt2Transformator";
// Largest finite double: the outer limit of both root searches, and the bound by which
// rawToMassElement() rejects an infinite start value.
constexpr double kLargest = std::numeric_limits<double>::max();
// Counts coefficients, not the degree: the highest degree searched is 63.
constexpr std::size_t kMaxSearchedCoefficients = 64;

ICalibrationPolynomialZELT2Ptr copyOfZelt2(ICalibrationPolynomialZELTPtr const& polynomial) {
  // The cast below gives an empty pointer for a missing polynomial as well as for one of another
  // kind. Testing for the missing one first keeps it from being reported as the wrong kind and
  // leaves it to clone().
  if (!polynomial) return ICalibrationPolynomialZELT2Ptr(clone(ICalibrationPolynomialZELT2Ptr()).release());
  auto const zelt2 = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT2>(polynomial);
  if (!zelt2) {
    QARN_THROW(std::invalid_argument("CalibrationTransformatorZELT2::SetZELTPolynomial: the polynomial is not a ZELT2 polynomial."));
  }
  return ICalibrationPolynomialZELT2Ptr(clone(zelt2).release());
}

/// False only for the identity 0, 1, 0, ..., 0 (a NaN anywhere counts as enabled); fewer than two
/// coefficients throw.
bool globalPolynomialEnabled(ICalibrationPolynomialZELT2 const& polynomial) {
  std::vector<double> const c = polynomial.GetGlobalPolynomial()->GetPolynomialCoefficients();
  if (c.size() < 2) QARN_THROW(std::runtime_error("Bad global-poly coefficients."));
  // The comparison is exact, with no tolerance: 0, 1, 0 is the identity, while 0, 1, 1e-9 already
  // switches on the second inversion in rawToMassElement().
  if (!(c[0] == 0.0) || !(c[1] == 1.0)) return true;
  for (std::size_t i = 2; i < c.size(); ++i) {
    if (!(c[i] == 0.0)) return true;
  }
  return false;
}

/// Whether the raw value increases with w over the whole argument range of the ZELT2 polynomial:
/// the range around the middle of [w_min, w_max] on which it increases, taken as a polynomial in
/// the square root of the mass, must contain it. A polynomial that does not increase in the middle
/// has no such range.
bool monotonicOverRange(ICalibrationPolynomialSimple const& zelt2) {
  std::vector<double> const c = zelt2.GetPolynomialCoefficients();
  // The range comes from the roots of the derivative (an eigenvalue problem of the degree's size):
  // a polynomial of a degree no calibration has is not searched and counts as not shown monotonic.
  if (c.empty() || c.size() > kMaxSearchedCoefficients) return false;
  // The constructor takes the order, one less than the number of coefficients: four coefficients
  // make order 3. The test for an empty vector above also keeps this subtraction from wrapping
  // around.
  vigra::Polynomial<double> polynomial(static_cast<unsigned>(c.size() - 1));
  for (std::size_t i = 0; i < c.size(); ++i) polynomial[static_cast<unsigned>(i)] = c[i];
  double const wMin = zelt2.GetMinArg();
  double const wMax = zelt2.GetMaxArg();
  double const wMid = (wMin + wMax) * 0.5;
  try {
    // The range function works in masses, so the middle w is squared on the way in and the limits
    // are rooted on the way out. For w from 10 to 30 the middle is 20 and the mass 400; a returned
    // range of 81 to 1024 means w from 9 to 32, which contains 10 to 30. Both comparisons are
    // strict, so a range that ends exactly at wMin or wMax does not count.
    std::pair<double, double> const masses = monotonicPolyShiftedSqrtRange(polynomial, wMid * wMid, 0.0);
    return std::sqrt(masses.first) < wMin && std::sqrt(masses.second) > wMax;
  } catch (std::exception const&) {
    // The answer only decides whether evaluate() logs a warning, so a failed root computation
    // counts as not monotonic and does not stop the calibration from being set.
    return false;
  }
}

// Takes coefficients and argument range over into the function type whose value and derivative the
// root searches use.
math::RealPowerPolynomial plainPolynomial(ICalibrationPolynomialSimple const& p) {
  return math::RealPowerPolynomial({p.GetMinArg(), p.GetMaxArg()}, p.GetPolynomialCoefficients(), 0.0, 1.0);
}

}  // namespace

CalibrationTransformatorZELT2::CalibrationTransformatorZELT2(ICalibrationPolynomialZELT2Ptr const& polynomial,
                                                             ICalibrationTransformatorPtr const& base)
    : ZeltTransformator(base), log_(logging::Logger::getLogger(kLoggerName)) {
  // The initializer list has already set log_ and cloned the base; evaluate() needs the logger for
  // its warnings.
  SetZELTPolynomial(polynomial);
}

CalibrationTransformatorZELT2::CalibrationTransformatorZELT2(CalibrationTransformatorZELT2 const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationTransformatorZELT(),
      ICalibrationSerializationTransformators(),
      ZeltTransformator(other),
      log_(logging::Logger::getLogger(kLoggerName)),
      calibMode_(other.calibMode_) {
  // The functions are derived afresh from the cloned polynomial, so a copy logs the warnings of
  // evaluate() once more. InitInternalData() is not run on the clone, unlike in
  // SetZELTPolynomial(). The start values are not taken over either: they only say where a search
  // begins, and the copy collects its own.
  ICalibrationPolynomialZELT2Ptr const copy = copyOfZelt2(other.polynomial_);
  install(copy, evaluate(*copy));
}

std::unique_ptr<ICloneable> CalibrationTransformatorZELT2::Clone() const {
  return std::make_unique<CalibrationTransformatorZELT2>(*this);
}

// Works on its argument and returns the results by value, so a caller can let it throw before any
// member has changed. The warnings do not reject a polynomial; it is evaluated and installed all
// the same.
CalibrationTransformatorZELT2::Evaluated CalibrationTransformatorZELT2::evaluate(ICalibrationPolynomialZELT2 const& polynomial) const {
  if (!polynomial.GetIgnoreIndexBounds()) {
    logging::LoggerStream(log_, logging::Level::WARN)
        << "InitData(): case 'IgnoreIndexBounds == false'. Should not occur in actual data. This case was never handled well.";
  }
  ICalibrationPolynomialSimplePtr const zelt2 = polynomial.GetZelt2Polynomial();
  if (!monotonicOverRange(*zelt2)) {
    logging::LoggerStream(log_, logging::Level::WARN) << "Polynomial has local extrema inside boundaries.";
  }
  Evaluated evaluated;
  evaluated.zelt2 = plainPolynomial(*zelt2);
  // The function to invert comes from the measured global polynomial, while the decision whether
  // to invert it at all, in the next statement, rests on the coefficients of
  // GetGlobalPolynomial().
  evaluated.global = plainPolynomial(*polynomial.GetMeasGlobalPolynomial());
  evaluated.globalEnabled = globalPolynomialEnabled(polynomial);
  return evaluated;
}

// Stores the polynomial and all that was derived from it in one place, so the conversions do not
// mix two calibrations. rederive() passes polynomial_ itself, which makes the first assignment a
// self-assignment without effect.
void CalibrationTransformatorZELT2::install(ICalibrationPolynomialZELT2Ptr const& polynomial, Evaluated const& evaluated) {
  polynomial_ = polynomial;
  zelt2_ = evaluated.zelt2;
  global_ = evaluated.global;
  globalEnabled_ = evaluated.globalEnabled;
  timeCorr_ = polynomial->GetTimeCorr();
}

// Copying, initializing and evaluating all happen on the local copy. If one of them throws, the
// former polynomial and its functions stay in use.
void CalibrationTransformatorZELT2::SetZELTPolynomial(ICalibrationPolynomialZELTPtr const& polynomial) {
  ICalibrationPolynomialZELT2Ptr const copy = copyOfZelt2(polynomial);
  copy->InitInternalData();
  install(copy, evaluate(*copy));
}

// Has to follow each change made directly on polynomial_, because zelt2_, global_, globalEnabled_
// and timeCorr_ are copies that do not follow by themselves.
void CalibrationTransformatorZELT2::rederive() {
  polynomial_->InitInternalData();
  install(polynomial_, evaluate(*polynomial_));
}

// One reference time serves as both ZELT time and time correction, and one mass as both parent
// mass and measured parent mass; the getters below read back the time correction and the measured
// mass. All four values are set before the single rederive(), since deriving in between would mix
// old and new ones.
void CalibrationTransformatorZELT2::setCurrentParentMass(double parentMass, double referenceTime) {
  polynomial_->SetTimeZELT(referenceTime);
  polynomial_->SetTimeCorr(referenceTime);
  polynomial_->SetParentMass(parentMass);
  polynomial_->SetParentMassMeas(parentMass);
  rederive();
}

double CalibrationTransformatorZELT2::getCurrentParentMass() const { return polynomial_->GetParentMassMeas(); }
double CalibrationTransformatorZELT2::getCurrentReferenceTime() const { return polynomial_->GetTimeCorr(); }

void CalibrationTransformatorZELT2::setInterpolationMode(std::int32_t mode) {
  polynomial_->SetInterpolationMode(mode);
  rederive();
}

std::int32_t CalibrationTransformatorZELT2::getInterpolationMode() const { return polynomial_->GetInterpolationMode(); }

// Solves P(w) = raw - timeCorr_ for w from 0 upwards and squares the result. With P(w) = 100 + 50
// w, a time correction of 10 and raw 1110, the target is 1100, w is 20 and the mass 400. If the
// global polynomial is enabled, that 400 is only the corrected mass and goes through
// invertGlobal().
double CalibrationTransformatorZELT2::rawToMassElement(double raw) const {
  double const y = raw - timeCorr_;
  // Holds the root of an earlier call, so that a run of neighbouring raw values begins each search
  // close to its solution.
  StartValue& start = startValues_.local();
  // Written as a negated range test so that a NaN, which fails every comparison, is replaced by
  // the default too.
  if (!(start.w >= 0.0 && start.w <= kLargest)) start = StartValue{};
  bool success = false;
  double residual = 0.0;
  math::RealPowerPolynomial const& b = zelt2_;
  double const w =
      math::rootSearch(b, [&b](double x) { return b.derivative(x); }, y, start.w, 0.0, kLargest, success, residual);
  if (!success) QARN_THROW(std::runtime_error("Zelt2 RawToMass: unable to invert polynomial."));
  // Kept only after a successful search, and as w, not as mass, because the next search runs in w.
  start.w = w;
  double const corrected = w * w;
  return globalEnabled_ ? invertGlobal(corrected) : corrected;
}

double CalibrationTransformatorZELT2::invertGlobal(double correctedMass) const {
  bool success = false;
  double residual = 0.0;
  math::RealPowerPolynomial const& a = global_;
  // The corrected mass of a mass just below 0 may still be positive: the search covers every mass.
  double const mass = math::rootSearch(a, [&a](double x) { return a.derivative(x); }, correctedMass, correctedMass, -kLargest,
                                       kLargest, success, residual);
  if (!success) QARN_THROW(std::runtime_error("Zelt2 RawToMass: unable to invert the global polynomial."));
  return mass;
}

ICalibrationConstantsFunctionalPtr CalibrationTransformatorZELT2::GetFunctionalConstants() const {
  logging::LoggerStream(log_, logging::Level::WARN)
      << "GetFunctionalConstants(): the Zelt2 transformator has no dedicated functional-constants object.";
  return ZeltTransformator::GetFunctionalConstants();
}

void CalibrationTransformatorZELT2::SetCalibMode(int const& calibMode) {
  if (calibMode != 0) {
    logging::LoggerStream(log_, logging::Level::WARN)
        << "Zelt2 CalibMode != 0 encountered. Entering possibly inconsistent and untested code paths.";
  }
  calibMode_ = calibMode;
}

void CalibrationTransformatorZELT2::SetMeasurementModeInfo(IMeasurementModeInfoPtr const&) {
  QARN_THROW(std::runtime_error("Zelt2 transformator does not have measurement modes."));
}

// A transformator of another ZELT model passes the cast too, so telling the models apart is left
// to the Equals() of the polynomial.
bool CalibrationTransformatorZELT2::Equals(ICalibrationTransformator const& other) const {
  auto const* zelt = dynamic_cast<ICalibrationTransformatorZELT const*>(&other);
  if (zelt == nullptr) return false;
  ICalibrationConstantsPhysicalPtr const mine = base().GetPhysicalConstants();
  if (!mine || !mine->Equals(zelt->GetPhysicalConstants())) return false;
  return polynomial_->Equals(zelt->GetZELTPolynomial());
}

std::string CalibrationTransformatorZELT2::ToString() const {
  std::ostringstream os;
  os << "CalibrationTransformatorZELT2[ " << GetTransformatorSerializePraefix() << "\n";
  os << "\t" << base().ToString() << "\n";
  os << polynomial_->ToString();
  os << "]\n";
  return os.str();
}

// Rejects an enabled global polynomial and a negative m0, then returns the same range from 0 to
// infinity for any m0 it accepts, 0 included. The coefficients of the ZELT2 polynomial do not
// enter the result.
std::pair<double, double> CalibrationTransformatorZELT2::monotonicMassRange(double m0) const {
  if (globalPolynomialEnabled(*polynomial_)) {
    QARN_THROW(std::runtime_error("Zelt2: monotonicMassRange() available only for disabled global polynomial."));
  }
  if (m0 < 0) QARN_THROW(std::runtime_error("m0 argument out of expected range."));
  return {0.0, std::numeric_limits<double>::infinity()};
}

// The second argument has no influence, and the exceptions of monotonicMassRange() pass through to
// the caller.
std::pair<double, double> CalibrationTransformatorZELT2::usableMassRange(double mass, double) const {
  return monotonicMassRange(mass);
}

void CalibrationTransformatorZELT2::SerializeToBlob(std::vector<unsigned char>& blob) const {
  calibration::detail::appendBlock(blob, calibration::detail::zelt2Block(*this));
}

void CalibrationTransformatorZELT2::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

void CalibrationTransformatorZELT2::SerializeDataToString(std::string& text) const {
  // Checked before anything is written, so a base that cannot be serialized gives a clear error
  // and leaves text unchanged.
  if (dynamic_cast<ICalibrationSerializationTransformators const*>(&base()) == nullptr) {
    QARN_THROW(std::invalid_argument("CalibrationTransformatorZELT2::DumpData: the transformator is not serializable"));
  }
  ICalibrationPolynomialZELT2 const& p = *polynomial_;
  std::ostringstream os;
  os << GetTransformatorSerializePraefix() << ' ';
  SerializePraefixAndConstants(base(), os);
  os.precision(18);
  std::vector<ICalibrationPolynomialSimplePtr> const& parents = p.GetParentPolynomials();
  // The count goes ahead of the parent polynomials, so a reader knows how many to expect before
  // the global polynomial begins.
  os << parents.size() << ' ';
  for (ICalibrationPolynomialSimplePtr const& parent : parents) SerializePolynomialSimple(*parent, os);
  SerializePolynomialSimple(*p.GetGlobalPolynomial(), os);
  SerializeVector(p.GetVC0Coeffs(), os);
  os << p.GetInterpolationMode() << ' ' << calibMode_ << ' ';
  os << p.GetTimeZELT() << ' ' << p.GetTimeCorr() << ' ' << p.GetParentMassMeas() << ' ';
  SerializePolynomialSimple(*p.GetZelt2Polynomial(), os);
  SerializePolynomialSimple(*p.GetMeasGlobalPolynomial(), os);
  os << p.GetMinIndex() << ' ' << p.GetMaxIndex() << ' ' << (p.GetIgnoreIndexBounds() ? "1" : "0") << ' ';
  os << "1 1 " << calibMode_ << ' ';
  std::string const block = os.str();
  // The same block is appended twice in a row, so a field added above turns up in both halves.
  // Nothing reaches text before the block is complete.
  text += block;
  text += block;
}

}  // namespace qarn::calibration::Transformation
