/*
 * Derives a polynomial for a measured parent mass from polynomials recorded at several parent
 * masses, and scales a global polynomial to the same mass. The setters supply the inputs;
 * InitInternalData then fills zelt2_ and measGlobal_, so it must run again after an input changes.
 * It starts from the nearest parent, optionally replaces the constant term by a value from vc0_,
 * and may then interpolate with a neighbouring parent, depending on the mode. Copies own separate
 * polynomials, while the setters share those of the caller.
 */
#include <calibration-core/transformation/zelt/calibration_polynomial_zelt2.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/zelt/calibration_polynomial_simple.hpp>

#include "transformation/zelt/zelt2_interpolate_pirell_prototype.hpp"
#include "utilities/constants_text.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace {

char const* const kLoggerName = "qarn.calibration_core.CalibrationPolynomialZELT2";
// Masses at or below this limit are not used for scaling, which keeps mass ratios away from
// division by zero.
constexpr double kMinMass = 1e-12;
/// Three machine epsilons of a 64-bit real.
constexpr double kRelativeTolerance = 6.661338147750939e-16;

// Makes a new object on each call, so the polynomials of a default-constructed instance are not
// shared with one another.
ICalibrationPolynomialSimplePtr emptySimple() { return boost::make_shared<CalibrationPolynomialSimple>(); }

ICalibrationPolynomialSimplePtr copyOf(ICalibrationPolynomialSimplePtr const& polynomial) {
  return ICalibrationPolynomialSimplePtr(clone(polynomial).release());
}

/// Writes P scaled to the parent mass pm into `target`: with s = sqrt(pm / M_P), coefficients
/// c_j s^(1-j), argument range times s, parent mass pm. Both masses must be above 1e-12.
void scaleInto(ICalibrationPolynomialSimple const& p, double pm, ICalibrationPolynomialSimple& target) {
  // For pm = 4 * mp, s is 2 and step is 0.5, so the coefficients are multiplied by 2, 1, 0.5 and
  // so on, and a range of 10 to 20 becomes 20 to 40.
  double const mp = p.GetParentMass();
  double const s = std::sqrt(pm / mp);
  double const step = std::sqrt(mp / pm);
  // Works on a copy, so the stored source polynomial stays unscaled and can serve again for
  // another mass.
  std::vector<double> coefficients = p.GetPolynomialCoefficients();
  double factor = s;
  for (double& c : coefficients) {
    c *= factor;
    factor *= step;
  }
  target.SetPolynomialCoefficients(coefficients);
  target.SetMinArg(p.GetMinArg() * s);
  target.SetMaxArg(p.GetMaxArg() * s);
  target.SetParentMass(pm);
}

// False for NaN too, since each comparison with NaN fails.
bool scalable(double parentMass, double pm) { return parentMass > kMinMass && pm > kMinMass; }

void writeList(std::ostream& os, std::vector<double> const& values) {
  for (double v : values) os << v << ",";
}

}  // namespace

// The three polynomials start empty but not null; InitInternalData, Equals and ToString
// dereference them without a check.
CalibrationPolynomialZELT2::CalibrationPolynomialZELT2()
    : log_(logging::Logger::getLogger(kLoggerName)), global_(emptySimple()), zelt2_(emptySimple()), measGlobal_(emptySimple()) {}

// Each polynomial is cloned, so initialising the copy does not write into the source's results.
// coefficients_ is not carried over.
CalibrationPolynomialZELT2::CalibrationPolynomialZELT2(CalibrationPolynomialZELT2 const& other)
    : ICloneable(),
      ICalibrationPolynomial(),
      ICalibrationPolynomialSimple(),
      ICalibrationPolynomialZELT(),
      ICalibrationPolynomialZELT2(),
      log_(logging::Logger::getLogger(kLoggerName)),
      global_(copyOf(other.global_)),
      interpolationMode_(other.interpolationMode_),
      parentMassMeas_(other.parentMassMeas_),
      zelt2_(copyOf(other.zelt2_)),
      measGlobal_(copyOf(other.measGlobal_)),
      vc0_(other.vc0_),
      minIndex_(other.minIndex_),
      maxIndex_(other.maxIndex_),
      ignoreIndexBounds_(other.ignoreIndexBounds_),
      timeCorr_(other.timeCorr_),
      timeZELT_(other.timeZELT_),
      parentMass_(other.parentMass_),
      minArg_(other.minArg_),
      maxArg_(other.maxArg_) {
  parents_.reserve(other.parents_.size());
  for (ICalibrationPolynomialSimplePtr const& parent : other.parents_) parents_.push_back(copyOf(parent));
}

std::unique_ptr<ICloneable> CalibrationPolynomialZELT2::Clone() const {
  return std::make_unique<CalibrationPolynomialZELT2>(*this);
}

void CalibrationPolynomialZELT2::SetPolynomialCoefficients(std::vector<double> const& coefficients) {
  if (&coefficients == &coefficients_) return;
  coefficients_ = coefficients;
}

void CalibrationPolynomialZELT2::SetVC0Coeffs(std::vector<double> const& coefficients) {
  if (&coefficients == &vc0_) return;
  vc0_ = coefficients;
}

// Stores the pointers, not clones, so later edits to a parent are visible here. InitInternalData
// finds neighbours by position, so the list should be in ascending order of parent mass.
void CalibrationPolynomialZELT2::SetParentPolynomials(std::vector<ICalibrationPolynomialSimplePtr> const& parents) {
  // The whole list is checked before anything is assigned, so a throw leaves the old parents in
  // place.
  for (std::size_t i = 0; i < parents.size(); ++i) {
    if (!parents[i]) {
      QARN_THROW(std::invalid_argument("CalibrationPolynomialZELT2::SetParentPolynomials: parent polynomial " +
                                       std::to_string(i) + " is empty."));
    }
  }
  if (&parents == &parents_) return;
  parents_ = parents;
}

// Rejecting an empty pointer keeps global_ safe to dereference elsewhere; the object stays shared
// with the caller.
void CalibrationPolynomialZELT2::SetGlobalPolynomial(ICalibrationPolynomialSimplePtr const& global) {
  if (!global) QARN_THROW(std::invalid_argument("CalibrationPolynomialZELT2::SetGlobalPolynomial: the global polynomial is empty."));
  global_ = global;
}

// Rebuilds zelt2_ and measGlobal_ for parentMassMeas_. Without parents it returns early and both
// keep their earlier content; a mass too small for scaling likewise skips that scaling step.
void CalibrationPolynomialZELT2::InitInternalData() {
  double const pm = parentMassMeas_;
  logging::LoggerStream(log_, logging::Level::TRACE) << "Preparing for parent mass = " << pm;
  if (parents_.empty()) return;

  // The nearest parent; of equal distances the first, and a NaN distance never wins.
  std::size_t k = 0;
  double best = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < parents_.size(); ++i) {
    double const d = std::fabs(parents_[i]->GetParentMass() - pm);
    if (d < best) {
      best = d;
      k = i;
    }
  }
  ICalibrationPolynomialSimple const& p1 = *parents_[k];
  double const m1 = p1.GetParentMass();
  if (scalable(m1, pm)) scaleInto(p1, pm, *zelt2_);

  // The global polynomial scales with the full mass ratio, not its square root. For pm = 2 * mg
  // the coefficients are multiplied by 2, 1, 0.5 and so on, and both range ends are doubled.
  double const mg = global_->GetParentMass();
  if (scalable(mg, pm)) {
    double const q = pm / mg;
    double const step = mg / pm;
    std::vector<double> coefficients = global_->GetPolynomialCoefficients();
    double factor = q;
    for (double& c : coefficients) {
      c *= factor;
      factor *= step;
    }
    measGlobal_->SetPolynomialCoefficients(coefficients);
    measGlobal_->SetMinArg(global_->GetMinArg() * q);
    measGlobal_->SetMaxArg(q * global_->GetMaxArg());
    measGlobal_->SetParentMass(pm);
  }

  double v = 0.0;
  // Captures v by reference, so it writes the value computed below, not the 0.0 from here. An
  // empty coefficient list first gets one element to hold it.
  auto setConstantTerm = [this, &v] {
    std::vector<double> coefficients = zelt2_->GetPolynomialCoefficients();
    if (coefficients.empty()) coefficients.push_back(0.0);
    coefficients[0] = v;
    zelt2_->SetPolynomialCoefficients(coefficients);
  };
  // v is a polynomial in sqrt(pm). With vc0_ = {1, 2, 3} and pm = 4, w is 2 and v = 1 + 4 + 12 =
  // 17. Mode 3 keeps the constant term of the scaled parent.
  if (!vc0_.empty()) {
    double const w = std::sqrt(pm);
    double power = 1.0;
    for (double c : vc0_) {
      v += c * power;
      power *= w;
    }
    if (interpolationMode_ != 3) setConstantTerm();
  }

  std::size_t const n = parents_.size();
  if (n >= 2) {
    bool between = true;
    std::size_t k2 = 0;
    // Picks the neighbour on the side of pm, given ascending masses. For parents 400, 800 and 1200
    // and pm = 700, the nearest is 800 and the neighbour 400. For pm = 1300 nothing lies above, so
    // between is false and k2 falls back to 800, a pair that mode 10 still uses.
    if (pm <= m1) {
      between = k > 0;
      k2 = k > 0 ? k - 1 : 1;
    } else {
      between = k < n - 1;
      k2 = k < n - 1 ? k + 1 : k - 1;
    }
    // Mode 0 interpolates only between two parents; outside their range the scaled nearest parent
    // stays as it is.
    if (interpolationMode_ == 0 && between) {
      ICalibrationPolynomialSimple const& p2 = *parents_[k2];
      double const m2 = p2.GetParentMass();
      CalibrationPolynomialSimple scaled;
      if (scalable(m2, pm)) scaleInto(p2, pm, scaled);
      std::vector<double> a = zelt2_->GetPolynomialCoefficients();
      std::vector<double> const b = scaled.GetPolynomialCoefficients();
      // Lists of different length cannot be mixed term by term, so the nearest parent is kept.
      // This also covers a neighbour that could not be scaled, whose list is empty, when the
      // nearest parent has coefficients.
      if (a.size() == b.size()) {
        // The weight is 0 at m1 and 1 at m2, so the two masses must differ. For m1 = 800, m2 = 400
        // and pm = 700 it is -100 / -400 = 0.25: a quarter of the neighbour and three quarters of
        // the nearest parent.
        double const lambda = (pm - m1) / (m2 - m1);
        for (std::size_t j = 0; j < a.size(); ++j) a[j] = lambda * b[j] + (1 - lambda) * a[j];
        zelt2_->SetPolynomialCoefficients(a);
      }
      // Mixing has changed coefficient 0 as well, so the value from vc0_ is written again.
      if (!vc0_.empty()) setConstantTerm();
    } else if (interpolationMode_ == 10 && best > kRelativeTolerance * m1) {
      // Ordering by position puts the lighter parent first. Mode 10 uses the unscaled parents
      // together with their masses, and its result replaces the whole coefficient list and the
      // range of zelt2_.
      ICalibrationPolynomialSimple const& lower = *parents_[std::min(k, k2)];
      ICalibrationPolynomialSimple const& upper = *parents_[std::max(k, k2)];
      zelt2_->SetPolynomialCoefficients(detail::interpolatePirellPrototype(lower.GetPolynomialCoefficients(),
                                                                           lower.GetParentMass(),
                                                                           upper.GetPolynomialCoefficients(),
                                                                           upper.GetParentMass(), pm));
      std::pair<double, double> const range = detail::interpolatePirellPrototypeMinMaxArg(lower, upper, pm);
      zelt2_->SetMinArg(range.first);
      zelt2_->SetMaxArg(range.second);
    }
  }

  // The check avoids building the full text when tracing is off.
  if (log_.isEnabled(logging::Level::TRACE)) {
    logging::LoggerStream(log_, logging::Level::TRACE) << "Polynomial after interpolation: " << zelt2_->ToString();
  }
}

// Compares inputs and derived polynomials alike, so an initialised object can differ from an
// uninitialised one with the same inputs. coefficients_ is left out, and an empty pointer gives
// false.
bool CalibrationPolynomialZELT2::Equals(boost::shared_ptr<ICalibrationPolynomial> const& other) const {
  auto const* zelt2 = dynamic_cast<ICalibrationPolynomialZELT2 const*>(other.get());
  if (zelt2 == nullptr) return false;
  using calibration::detail::equalWithinTolerance;
  if (!equalWithinTolerance(GetParentMass(), zelt2->GetParentMass()) || !equalWithinTolerance(GetMinArg(), zelt2->GetMinArg()) ||
      !equalWithinTolerance(GetMaxArg(), zelt2->GetMaxArg())) {
    return false;
  }
  if (GetInterpolationMode() != zelt2->GetInterpolationMode()) return false;
  if (!global_->Equals(zelt2->GetGlobalPolynomial())) return false;
  if (!equalWithinTolerance(GetTimeZELT(), zelt2->GetTimeZELT()) || !equalWithinTolerance(GetTimeCorr(), zelt2->GetTimeCorr()) ||
      !equalWithinTolerance(GetParentMassMeas(), zelt2->GetParentMassMeas())) {
    return false;
  }
  if (!zelt2_->Equals(zelt2->GetZelt2Polynomial()) || !measGlobal_->Equals(zelt2->GetMeasGlobalPolynomial())) return false;
  if (GetMinIndex() != zelt2->GetMinIndex() || GetMaxIndex() != zelt2->GetMaxIndex() ||
      GetIgnoreIndexBounds() != zelt2->GetIgnoreIndexBounds()) {
    return false;
  }
  if (!calibration::detail::exactlyEqual(vc0_, zelt2->GetVC0Coeffs())) return false;
  std::vector<ICalibrationPolynomialSimplePtr> const& theirs = zelt2->GetParentPolynomials();
  // The size check must come first, because the loop indexes both lists together. Parents are
  // compared by position, so the same polynomials in another order are unequal.
  if (theirs.size() != parents_.size()) return false;
  for (std::size_t i = 0; i < parents_.size(); ++i) {
    if (!parents_[i]->Equals(theirs[i])) return false;
  }
  return true;
}

// Text for people, covering inputs and derived polynomials; InitInternalData writes the same kind
// of text for zelt2_ alone to the trace log.
std::string CalibrationPolynomialZELT2::ToString() const {
  std::ostringstream os;
  os << "\tCalibrationPolynomialZELT2[ \n";
  os << "\t\tPolynomial coefficients[";
  writeList(os, coefficients_);
  os << "] \n";
  os << "\t\tVC0 coefficients[";
  writeList(os, vc0_);
  os << "]\n";
  os << "\t\tInterpolation mode = " << interpolationMode_ << "\n";
  os << "\t\tGlobal polynomial[ \n" << global_->ToString() << "\t\t] \n";
  os << "\t\tParent polynomials[ \n";
  for (ICalibrationPolynomialSimplePtr const& parent : parents_) os << parent->ToString();
  os << "\t\t] \n";
  os << "\t\tZELT2 polynomial[ \n" << zelt2_->ToString() << "\t\t] \n";
  os << "\t\tMeasured global polynomial[ \n" << measGlobal_->ToString() << "\t\t] \n";
  os << "\t\tMeasured parent mass = " << parentMassMeas_ << ", Arg range = [" << minArg_ << "," << maxArg_ << "]\n";
  os << "\t\tidx range = [" << minIndex_ << "," << maxIndex_ << "] ignore? " << (ignoreIndexBounds_ ? "yes" : "no") << "\n";
  os << "\t\tparent mass = " << parentMass_ << ", correction time  = " << timeCorr_ << ", zelt time = " << timeZELT_ << "\n";
  os << "\t] \n";
  return os.str();
}

}  // namespace qarn::calibration::Transformation
