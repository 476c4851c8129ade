/*
 * Finds the raw value of a mass by searching the root of a polynomial that maps time-corrected raw
 * values to masses, and writes the calibration out as text or blob. SetZELTPolynomial() takes a
 * deep copy, from which initData() derives the function and the bracket that massToRawElement()
 * searches. The bracket comes from the base transformator's index-to-raw conversion as it stands
 * at that call, so the base must be in place before a polynomial is set. Index conversions reach
 * this model through ZeltTransformator, which calls its element formulas.
 */
#include <calibration-core/transformation/zelt/calibration_transformator_zelt1.hpp>

#include <calibration-core/serialization/transformation_text.hpp>
#include "serialization/blob_records.hpp"
#include <calibration-core/utilities/serialize_vector.hpp>

#include "transformation/zelt/zelt_transformator_impl.hpp"

#include <math-functions/root_search.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/throw_exception.hpp>

#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

// Emits the members of ZeltTransformator for this model here, because their definitions are in an
// implementation header that only the model sources need to include.
template class ZeltTransformator<CalibrationTransformatorZELT1>;

namespace {

/// The polynomial as a ZELT1 polynomial, deep-copied; an empty pointer or another kind of
/// polynomial is refused as an empty one is.
ICalibrationPolynomialZELT1Ptr copyOfZelt1(ICalibrationPolynomialZELTPtr const& polynomial) {
  auto const zelt1 = boost::dynamic_pointer_cast<ICalibrationPolynomialZELT1>(polynomial);
  // release() hands the clone over to the shared pointer; without it both owners would delete the
  // same object.
  return ICalibrationPolynomialZELT1Ptr(clone(zelt1).release());
}

/// A widening that has not reached the mass after this many steps stops: the bracket of a sound
/// calibration reaches 1e20 by doubling in fewer than 70 steps, and one that starts far below 1
/// would otherwise grow by 1000 at a time for as long as it takes.
constexpr int kMaxWideningSteps = 200;

}  // namespace

CalibrationTransformatorZELT1::CalibrationTransformatorZELT1(ICalibrationPolynomialZELT1Ptr const& polynomial,
                                                             ICalibrationTransformatorPtr const& base)
    : ZeltTransformator(base) {
  // ZeltTransformator has cloned the base by now, which initData() needs for its index-to-raw
  // calls.
  SetZELTPolynomial(polynomial);
}

// The polynomial is cloned, while the function and the bracket derived from it are copied as they
// are, so initData() need not run again. The interfaces are named in the initializer list because
// they are virtual bases, which the most derived class constructs itself.
CalibrationTransformatorZELT1::CalibrationTransformatorZELT1(CalibrationTransformatorZELT1 const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationTransformatorZELT(),
      ICalibrationSerializationTransformators(),
      ZeltTransformator(other),
      polynomial_(copyOfZelt1(other.polynomial_)),
      massFunction_(other.massFunction_),
      calibMode_(other.calibMode_),
      lowerRaw_(other.lowerRaw_),
      upperRaw_(other.upperRaw_) {}

std::unique_ptr<ICloneable> CalibrationTransformatorZELT1::Clone() const {
  return std::make_unique<CalibrationTransformatorZELT1>(*this);
}

void CalibrationTransformatorZELT1::SetZELTPolynomial(ICalibrationPolynomialZELTPtr const& polynomial) {
  ICalibrationPolynomialZELT1Ptr const copy = copyOfZelt1(polynomial);
  // Runs on the copy before any member changes, so an exception here leaves the transformator as
  // it was.
  copy->InitInternalData();
  ICalibrationPolynomialZELT1Ptr const previous = polynomial_;
  polynomial_ = copy;
  try {
    // initData() reads polynomial_, so the copy has to be in place before the call; the handler
    // puts the former polynomial back, to match the function and bracket that are still the former
    // ones.
    initData();
  } catch (...) {
    polynomial_ = previous;
    throw;
  }
}

void CalibrationTransformatorZELT1::initData() {
  math::RealPowerPolynomial const function({polynomial_->GetMinCalibTime(), polynomial_->GetMaxCalibTime()},
                                           polynomial_->GetPolynomialCoefficients(), 0.0, 0.5);
  double const timeCorr = polynomial_->GetTimeCorr();
  // The bracket is in time-corrected units and reaches 1 beyond the raw values of the outermost
  // indices, so that these lie inside it and not on its edge. With raw values 1000 and 5000 and a
  // time correction of 10 it is 989 to 4991.
  double const lower = base().IndexToRaw(polynomial_->GetMinIndex()) - timeCorr - 1;
  double const upper = base().IndexToRaw(polynomial_->GetMaxIndex()) - timeCorr + 1;
  // Members change only after both index conversions have succeeded, so function and bracket
  // belong to the same polynomial.
  massFunction_ = function;
  lowerRaw_ = lower;
  upperRaw_ = upper;
}

// Solves f(x) = mass from the middle of the bracket and adds the time correction that initData()
// took off the bounds. If index bounds are to be ignored, local copies of the bounds are widened
// first; lowerRaw_ and upperRaw_ keep their values for the next call.
double CalibrationTransformatorZELT1::massToRawElement(double mass) const {
  double lower = lowerRaw_;
  double upper = upperRaw_;
  math::RealPowerPolynomial const& f = massFunction_;
  if (polynomial_->GetIgnoreIndexBounds()) {
    double u = upper;
    double v = f(u);
    for (int step = 0; mass > v && u < 1e20 && step < kMaxWideningSteps; ++step) {
      // Doubling alone would not move a bound of 0 and would push a negative one the wrong way,
      // hence the addition: -200 becomes 800, then 1600, then 3200.
      u = u > 1 ? 2 * u : u + 1000;
      double const fu = f(u);
      // The bound moves only while f rises. A turning point or a NaN ends the widening and keeps
      // the last bound that was still good.
      if (!(fu > v)) break;
      upper = u;
      v = fu;
    }
    double l = lower;
    double w = f(l);
    for (int step = 0; w > mass && l > 0 && step < kMaxWideningSteps; ++step) {
      // Halving never reaches 0 in useful time, so a bound of 1 or less goes straight there: 5,
      // 2.5, 1.25, 0.625, 0. The loop then ends, and the lower bound is not widened below 0.
      l = l > 1 ? l / 2 : 0;
      double const fl = f(l);
      if (!(fl < w)) break;
      lower = l;
      w = fl;
    }
  }
  bool success = false;
  double residual = 0.0;
  double const x = math::rootSearch(f, [&f](double t) { return f.derivative(t); }, mass, (lower + upper) / 2, lower, upper,
                                    success, residual);
  // The search reports failure through the flag, so x must not be used before this test.
  if (!success) QARN_THROW(std::runtime_error("Zelt1 MassToRaw: unable to invert polynomial."));
  return x + polynomial_->GetTimeCorr();
}

void CalibrationTransformatorZELT1::SetMeasurementModeInfo(IMeasurementModeInfoPtr const&) {
  QARN_THROW(std::runtime_error(
      "CalibrationTransformatorZELT::SetMeasurementModeInfo: ZELT transformator does not have measurement modes."));
}

// Compares the base's physical constants and the polynomial; calibMode_ plays no part. Without
// physical constants in this base the result is false, whatever the other side holds.
bool CalibrationTransformatorZELT1::Equals(ICalibrationTransformator const& other) const {
  auto const* zelt = dynamic_cast<ICalibrationTransformatorZELT const*>(&other);
  if (zelt == nullptr) return false;
  ICalibrationConstantsPhysicalPtr const mine = base().GetPhysicalConstants();
  if (!mine || !mine->Equals(zelt->GetPhysicalConstants())) return false;
  return polynomial_->Equals(zelt->GetZELTPolynomial());
}

std::string CalibrationTransformatorZELT1::ToString() const {
  std::ostringstream os;
  os << "CalibrationTransformatorZELT1[ " << GetTransformatorSerializePraefix() << std::endl;
  os << "\t" << base().ToString();
  os << "\t" << polynomial_->ToString();
  os << "] " << std::endl;
  return os.str();
}

void CalibrationTransformatorZELT1::setCurrentParentMass(double, double) {
  BOOST_THROW_EXCEPTION(std::runtime_error("Not implemented yet."));
}
double CalibrationTransformatorZELT1::getCurrentParentMass() const {
  BOOST_THROW_EXCEPTION(std::runtime_error("Not implemented yet."));
}
double CalibrationTransformatorZELT1::getCurrentReferenceTime() const {
  BOOST_THROW_EXCEPTION(std::runtime_error("Not implemented yet."));
}
void CalibrationTransformatorZELT1::setInterpolationMode(std::int32_t) {
  BOOST_THROW_EXCEPTION(std::runtime_error("Not implemented yet."));
}
std::int32_t CalibrationTransformatorZELT1::getInterpolationMode() const {
  BOOST_THROW_EXCEPTION(std::runtime_error("Not implemented yet."));
}

void CalibrationTransformatorZELT1::SerializeToBlob(std::vector<unsigned char>& blob) const {
  calibration::detail::appendBlock(blob, calibration::detail::zelt1Block(*this));
}

void CalibrationTransformatorZELT1::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

// The order of the fields is the text format, so a field added or moved here changes what a reader
// must expect. All is collected in a local stream and appended at the end, which leaves text
// untouched if a step throws.
void CalibrationTransformatorZELT1::SerializeDataToString(std::string& text) const {
  std::ostringstream os;
  os << GetTransformatorSerializePraefix() << ' ';
  SerializePraefixAndConstants(base(), os);
  ICalibrationPolynomialZELT1 const& p = *polynomial_;
  std::vector<double> const zelt = p.GetZELTCoefficients();
  // A double needs 17 significant digits to survive the way through text; 18 covers that for the
  // numbers inserted from here on.
  os.precision(18);
  os << zelt.size() << ' ' << p.GetMinIndex() << ' ' << p.GetMaxIndex() << ' ' << (p.GetIgnoreIndexBounds() ? 1 : 0) << ' '
     << p.GetMinCalibTime() << ' ' << p.GetMaxCalibTime() << ' ' << p.GetTimeZELT() << ' ' << p.GetTimeCorr() << ' '
     << p.GetParentMassCalib() << ' ' << p.GetParentMass() << ' ';
  SerializeVector(zelt, os);
  SerializeVector(p.GetPolynomialCoefficients(), os);
  os << 1 << ' ' << 1 << ' ' << calibMode_ << ' ';
  text += os.str();
}

}  // namespace qarn::calibration::Transformation
