/*
 * Wraps a transformator and adds a polynomial mass correction between precise masses, seen by the
 * caller, and model masses, seen by the inner transformator. Conversions that take a mass correct
 * it first and then call the inner model; conversions that yield a mass call the inner model first
 * and then invert the correction. SetHPCPolynomial is the one place that builds the correction
 * functions, and the constructors go through it, so polynomial and functions stay in step. Vectors
 * are corrected in OpenMP blocks unless the caller is already in a parallel region.
 */
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>

#include <calibration-core/serialization/transformation_text.hpp>

#include "serialization/blob_records.hpp"
#include "transformation/model_forms.hpp"

#include <calibration-core/interfaces/clone.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>
#include <boost/throw_exception.hpp>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <stdexcept>

namespace qarn::calibration::Transformation {

namespace {

constexpr int kCorrectionMode = math::CFunction::E_MODE_POLYNOM_HPC_EXT;
/// e/4: with the largest end correction d, exp(-k d^2) = exp(-e/4) at a distance of d.
constexpr double kDecayNumerator = 0.6795704571147613;
/// The first-order inverse is kept when it misses the model mass by less than this.
constexpr double kGuessTolerance = 1e-5;

// Reported by PreciseMassesToMasses only; the in-place forms report the other text in both
// directions.
char const* const kPreciseToModelFailed = "HPC transformation failed, most likely due to bad calibration constants";
char const* const kTransformationFailed = "a transformation failed, most likely due to bad calibration constants";

boost::shared_ptr<ICalibrationTransformator> deepCopyOfInner(boost::shared_ptr<ICalibrationTransformator> const& inner) {
  // Checked before cloning, so a missing inner model is reported as a bad argument.
  if (!inner) BOOST_THROW_EXCEPTION(std::invalid_argument("Decorator needs non-null decoratee."));
  return boost::shared_ptr<ICalibrationTransformator>(clone(inner).release());
}

/// Applies `op` to every element in place. Outside a parallel region the elements are split into
/// one contiguous block per OpenMP thread; a failing element keeps its value, the rest go on, and
/// the failure is reported after the loop. Inside one the loop is serial and lets failures through.
template <class Op>
void correctInPlace(std::vector<double>& values, Op const& op, char const* failure) {
  if (omp_in_parallel()) {
    for (double& v : values) v = op(v);
    return;
  }
  std::size_t const n = values.size();
  int failed = 0;
#pragma omp parallel
  {
    // The team size has to be read inside the region; outside, omp_get_num_threads returns 1.
    std::size_t const threads = static_cast<std::size_t>(omp_get_num_threads());
    std::size_t const id = static_cast<std::size_t>(omp_get_thread_num());
    std::size_t const share = n / threads;
    std::size_t const extra = n % threads;
    // The first `extra` threads take one element more. With 10 elements and 4 threads, share is 2
    // and extra is 2, giving [0,3), [3,6), [6,8) and [8,10). With fewer elements than threads the
    // last blocks are empty.
    std::size_t const begin = id * share + std::min(id, extra);
    std::size_t const end = begin + share + (id < extra ? 1 : 0);
    bool threadFailed = false;
    for (std::size_t i = begin; i < end; ++i) {
      // An exception must not leave an OpenMP parallel region, or the program ends. It is caught
      // per element, which also lets the rest of the block go on.
      try {
        values[i] = op(values[i]);
      } catch (...) {
        threadFailed = true;
      }
    }
    // The loop sets a flag local to the thread, so the shared one is touched at most once per
    // thread and needs the atomic update only here.
    if (threadFailed) {
#pragma omp atomic update
      failed |= 1;
    }
  }
  // Thrown after the region has closed. By then the other elements are already converted, so after
  // a failure the vector holds a mix of old and new values.
  if (failed != 0) QARN_THROW(std::logic_error(failure));
}

/// The source/destination form: `out` gets one result per element of `in`, 0 where an element
/// failed in the parallel loop.
template <class Op>
void correctInto(std::vector<double> const& in, std::vector<double>& out, Op const& op, char const* failure) {
  // With one vector as source and destination, the assign or clear below would wipe the input
  // before it is read.
  if (&in == &out) {
    correctInPlace(out, op, failure);
    return;
  }
  if (omp_in_parallel()) {
    out.clear();
    out.reserve(in.size());
    // A failure passes straight to the caller here, and `out` then holds just the results before
    // the failing element.
    for (double v : in) out.push_back(op(v));
    return;
  }
  // Sized before the threads start, so each one writes its own elements and nothing reallocates.
  out.assign(in.size(), 0.0);
  std::size_t const n = in.size();
  int failed = 0;
#pragma omp parallel
  {
    std::size_t const threads = static_cast<std::size_t>(omp_get_num_threads());
    std::size_t const id = static_cast<std::size_t>(omp_get_thread_num());
    std::size_t const share = n / threads;
    std::size_t const extra = n % threads;
    std::size_t const begin = id * share + std::min(id, extra);
    std::size_t const end = begin + share + (id < extra ? 1 : 0);
    bool threadFailed = false;
    for (std::size_t i = begin; i < end; ++i) {
      try {
        out[i] = op(in[i]);
      } catch (...) {
        threadFailed = true;
      }
    }
    if (threadFailed) {
#pragma omp atomic update
      failed |= 1;
    }
  }
  if (failed != 0) QARN_THROW(std::logic_error(failure));
}

}  // namespace

namespace detail {

// The polynomial values at both range ends are computed once here. horner runs while the object is
// still being built, so the members it reads must be declared before pLo_ and pHi_.
HpcCorrectionFunction::HpcCorrectionFunction(std::vector<double> y, double lo, double hi, double k)
    : y_(std::move(y)), lo_(lo), hi_(hi), k_(k), pLo_(horner(lo)), pHi_(horner(hi)) {}

}  // namespace detail

CalibrationTransformatorHPC::CalibrationTransformatorHPC(boost::shared_ptr<ICalibrationTransformator> const& inner,
                                                         boost::shared_ptr<ICalibrationPolynomialHPC> const& polynomial)
    : Decorator(deepCopyOfInner(inner)) {
  SetHPCPolynomial(polynomial);
}

// Takes over `inner` without copying it, and takes flag, correction limit and polynomial from
// `like`. This puts an existing correction around another model.
CalibrationTransformatorHPC::CalibrationTransformatorHPC(std::unique_ptr<ICalibrationTransformator> inner,
                                                         ICalibrationTransformatorHPC const& like)
    : Decorator(boost::shared_ptr<ICalibrationTransformator>(inner.release())),
      useHpc_(like.GetUseHPC()),
      maxMassCorrection_(like.GetMaxMassCorrection()) {
  SetHPCPolynomial(like.GetHPCPolynomial());
}

CalibrationTransformatorHPC::CalibrationTransformatorHPC(CalibrationTransformatorHPC const& other)
    : Decorator(other), useHpc_(other.useHpc_), maxMassCorrection_(other.maxMassCorrection_) {
  // Rebuilds the functions from a fresh clone of the polynomial, so the copy shares neither with
  // the original.
  SetHPCPolynomial(other.hpcPolynomial_);
}

std::unique_ptr<ICloneable> CalibrationTransformatorHPC::Clone() const {
  return std::make_unique<CalibrationTransformatorHPC>(*this);
}

// Returns a clone. Changing it has no effect on this decorator until it is passed to
// SetHPCPolynomial, which rebuilds the functions derived from it.
boost::shared_ptr<ICalibrationPolynomialHPC> CalibrationTransformatorHPC::GetHPCPolynomial() const {
  return boost::shared_ptr<ICalibrationPolynomialHPC>(clone(hpcPolynomial_).release());
}

// Derives the correction from the polynomial. The coefficients describe only the shift c(m), while
// the functions need the corrected mass m + c(m), so 1 is added to the linear coefficient. For
// {0.01, 0.000002} the list becomes {0.01, 1.000002}, and mass 1000 maps to 1000.012, provided it
// lies inside the mass range.
void CalibrationTransformatorHPC::SetHPCPolynomial(boost::shared_ptr<ICalibrationPolynomialHPC> const& polynomial) {
  if (!polynomial) BOOST_THROW_EXCEPTION(std::invalid_argument("HPC correction needs a non-null polynomial."));
  // Keeps its own copy, so later changes to the caller's object cannot part the polynomial from
  // the functions built here.
  boost::shared_ptr<ICalibrationPolynomialHPC> copy(clone(polynomial).release());
  std::vector<double> y = copy->GetPolynomialCoefficients();
  if (y.empty()) {
    // No coefficients, no correction: an earlier correction must not outlive the polynomial it
    // came from (a copy of this decorator rebuilds from the polynomial alone).
    hpcPolynomial_ = copy;
    correction_.reset();
    evaluate_.reset();
    return;
  }
  // A constant shift has no linear term yet, so the term is appended instead of raised.
  if (y.size() == 1) {
    y.push_back(1.0);
  } else {
    y[1] += 1.0;
  }
  double const lo = copy->GetGlobalMinMass();
  double const hi = copy->GetGlobalMaxMass();
  std::vector<double> x{lo, hi, 1.0};
  auto function = boost::make_shared<math::CFunction>();
  function->Init(kCorrectionMode, x, y);

  // The decay constant from the correction at the two range ends (inside the range, so the
  // provisional constant 1 plays no part), by magnitude: a large negative end correction fades as
  // slowly as a large positive one.
  double const endCorrection = std::fmax(std::fabs((*function)(lo) - lo), std::fabs((*function)(hi) - hi));
  double k = kDecayNumerator / (endCorrection * endCorrection);
  // An end correction of 2 gives 0.6796 / 4 = 0.17, which is kept; 0.5 gives 2.72, which is cut to
  // 1. The negated test is what catches NaN, since every ordered comparison with NaN is false.
  if (!(k < 1.0)) k = 1.0;  // also an infinite (no end correction) or NaN quotient
  x[2] = k;
  // The first Init saw the provisional constant, so the function has to be set up again with the
  // final one.
  function->Init(kCorrectionMode, x, y);
  // Must get the same coefficients, range and decay constant as `function`: invert uses the latter
  // to solve for a mass, and the two have to describe one curve.
  auto evaluate = boost::make_shared<detail::HpcCorrectionFunction const>(y, lo, hi, k);

  // Everything that can throw is done by now; the assignments below cannot fail, so an error above
  // leaves the former correction whole.
  hpcPolynomial_ = copy;
  cachedMinMass_ = lo;
  cachedMaxMass_ = hi;
  largestEndCorrection_ = endCorrection;
  correction_ = function;
  evaluate_ = evaluate;
}

// Finds the mass that the correction maps onto `mass`, with a cheap first-order guess and a search
// as fallback. A correction must be set, since correction_ is used without a check.
double CalibrationTransformatorHPC::invert(double mass) const {
  // A mass that is not finite has no precise mass: it passes through as the inner model passed it
  // (the forward correction maps it onto itself as well).
  if (!std::isfinite(mass)) return mass;
  // Assumes the shift at the solution is about the shift at `mass`. With {0.01, 0.000002} and mass
  // 1000 inside the range, the shift is 0.012 and the guess 999.988; correcting that gives
  // 999.999999976, a miss of 0.000000024, so the guess is kept.
  double const guess = mass - (correct(mass) - mass);
  if (std::fabs(mass - correct(guess)) < kGuessTolerance) return guess;

  // The solution lies within the largest correction of the mass; the interval is at least twice the
  // larger end-correction magnitude wide on each side, so negative corrections widen it as much as
  // positive ones.
  double halfWidth = maxMassCorrection_;
  // With a correction limit of 0.5 and an end correction of 0.3, the half width becomes 0.6.
  if (2.0 * largestEndCorrection_ > halfWidth) halfWidth = 2.0 * largestEndCorrection_;
  bool success = false;
  double residual = 0.0;
  double const preciseMass = correction_->Inverse(mass, mass - halfWidth, mass + halfWidth, success, residual);
  // In the parallel loops this text is swallowed and replaced by the general failure message.
  if (!success) QARN_THROW(std::logic_error("hpc polynomial could not be inverted in a unique way"));
  return preciseMass;
}

// Both arguments may be the same vector; correctInto then works in place.
void CalibrationTransformatorHPC::PreciseMassesToMasses(std::vector<double> const& preciseMasses,
                                                        std::vector<double>& masses) const {
  correctInto(preciseMasses, masses, [this](double v) { return preciseMassToMassElement(v); }, kPreciseToModelFailed);
}

void CalibrationTransformatorHPC::MassesToPreciseMasses(std::vector<double> const& masses,
                                                        std::vector<double>& preciseMasses) const {
  correctInto(masses, preciseMasses, [this](double v) { return massToPreciseMassElement(v); }, kTransformationFailed);
}

void CalibrationTransformatorHPC::preciseMassesToMassesInPlace(std::vector<double>& values) const {
  // Without an active correction model mass and precise mass are the same, so the values stay
  // untouched.
  if (!correcting()) return;
  correctInPlace(values, [this](double v) { return correct(v); }, kTransformationFailed);
}

void CalibrationTransformatorHPC::massesToPreciseMassesInPlace(std::vector<double>& values) const {
  if (!correcting()) return;
  correctInPlace(values, [this](double v) { return invert(v); }, kTransformationFailed);
}

boost::shared_ptr<IMeasurementModeInfo> CalibrationTransformatorHPC::GetMeasurementModeInfo() const {
  return GetInternalTransformator().GetMeasurementModeInfo();
}
// This setter and those below change the inner model alone. The correction is built from the
// polynomial only, so it needs no rebuild.
void CalibrationTransformatorHPC::SetMeasurementModeInfo(boost::shared_ptr<IMeasurementModeInfo> const& info) {
  GetInternalTransformator().SetMeasurementModeInfo(info);
}
void CalibrationTransformatorHPC::SetCalibMode(int const& calibMode) { GetInternalTransformator().SetCalibMode(calibMode); }
void CalibrationTransformatorHPC::SetIndexOffset(double indexOffset) { GetInternalTransformator().SetIndexOffset(indexOffset); }
void CalibrationTransformatorHPC::AssimilateIndexOffset() { GetInternalTransformator().AssimilateIndexOffset(); }
void CalibrationTransformatorHPC::AdaptRawIndexTransform(double raw, double rawSecond) {
  GetInternalTransformator().AdaptRawIndexTransform(raw, rawSecond);
}

// Compares inner models and polynomials. The use flag and the correction limit take no part, so
// two decorators that differ only there are equal.
bool CalibrationTransformatorHPC::Equals(ICalibrationTransformator const& other) const {
  auto const* decorator = dynamic_cast<ICalibrationTransformatorDecorator const*>(&other);
  if (decorator == nullptr) return false;
  if (!GetInternalTransformator().Equals(decorator->GetInternalTransformator())) return false;
  auto const* hpc = dynamic_cast<ICalibrationTransformatorHPC const*>(&other);
  if (hpc == nullptr) return false;
  return hpcPolynomial_->Equals(hpc->GetHPCPolynomial());
}

std::string CalibrationTransformatorHPC::ToString() const {
  std::ostringstream os;
  os << "CalibrationTransformatorHPC[ " << getDestination().GetTransformatorSerializePraefix()
     << ", useHpc = " << (useHpc_ ? 1 : 0) << "\n";
  os << GetInternalTransformator().ToString();
  os << hpcPolynomial_->ToString();
  os << "] \n";
  return os.str();
}

// Mass in: correct, then the inner model.

double CalibrationTransformatorHPC::MassToRaw(double mass) const {
  return GetInternalTransformator().MassToRaw(preciseMassToMassElement(mass));
}
void CalibrationTransformatorHPC::MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const {
  // Copies the input and then runs the in-place form, so `masses` stays unchanged unless it is
  // also the output.
  if (&masses != &raws) raws = masses;
  MassToRaw(raws);
}
void CalibrationTransformatorHPC::MassToRaw(std::vector<double>& values) const {
  // The correction has to run first: the inner model expects model masses, and its output is no
  // longer a mass.
  preciseMassesToMassesInPlace(values);
  GetInternalTransformator().MassToRaw(values);
}

int CalibrationTransformatorHPC::MassToIndex(double mass) const {
  return GetInternalTransformator().MassToIndex(preciseMassToMassElement(mass));
}
void CalibrationTransformatorHPC::MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const {
  // The output holds int, so the masses cannot be corrected inside it. A temporary copy is needed,
  // and it is made only when there is something to correct.
  if (!correcting()) {
    GetInternalTransformator().MassToIndex(masses, indices);
    return;
  }
  std::vector<double> corrected = masses;
  preciseMassesToMassesInPlace(corrected);
  GetInternalTransformator().MassToIndex(corrected, indices);
}

double CalibrationTransformatorHPC::MassToDIndex(double mass) const {
  return GetInternalTransformator().MassToDIndex(preciseMassToMassElement(mass));
}
void CalibrationTransformatorHPC::MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const {
  if (&masses != &dIndices) dIndices = masses;
  MassToDIndex(dIndices);
}
void CalibrationTransformatorHPC::MassToDIndex(std::vector<double>& values) const {
  preciseMassesToMassesInPlace(values);
  GetInternalTransformator().MassToDIndex(values);
}

// Mass out: the inner model, then the inverse correction.

double CalibrationTransformatorHPC::RawToMass(double raw) const {
  return massToPreciseMassElement(GetInternalTransformator().RawToMass(raw));
}
void CalibrationTransformatorHPC::RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const {
  GetInternalTransformator().RawToMass(raws, masses);
  // Runs on what the inner model has just written, so the size of the result is the inner model's
  // choice.
  massesToPreciseMassesInPlace(masses);
}
void CalibrationTransformatorHPC::RawToMass(std::vector<double>& values) const {
  GetInternalTransformator().RawToMass(values);
  massesToPreciseMassesInPlace(values);
}

double CalibrationTransformatorHPC::DIndexToMass(double dIndex) const {
  return massToPreciseMassElement(GetInternalTransformator().DIndexToMass(dIndex));
}
void CalibrationTransformatorHPC::DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const {
  GetInternalTransformator().DIndexToMass(dIndices, masses);
  massesToPreciseMassesInPlace(masses);
}
void CalibrationTransformatorHPC::DIndexToMass(std::vector<double>& values) const {
  GetInternalTransformator().DIndexToMass(values);
  massesToPreciseMassesInPlace(values);
}

double CalibrationTransformatorHPC::IndexToMass(int index) const {
  return massToPreciseMassElement(GetInternalTransformator().IndexToMass(index));
}
void CalibrationTransformatorHPC::IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const {
  GetInternalTransformator().IndexToMass(indices, masses);
  massesToPreciseMassesInPlace(masses);
}
void CalibrationTransformatorHPC::IndexToMass(int first, int last, std::vector<double>& masses) const {
  GetInternalTransformator().IndexToMass(first, last, masses);
  massesToPreciseMassesInPlace(masses);
}

// Mass span of an index window centred on `mass`. It uses this class's own conversions, so the
// correction counts at the centre and at both ends.
double CalibrationTransformatorHPC::IndexWidthToMass(double mass, double indexWidth) const {
  double const d = MassToDIndex(mass);
  double lo = d - indexWidth / 2;
  double hi = d + indexWidth / 2;
  // A window that starts below index 0 is moved up, not cut: centre 3 and width 10 give -2 to 8,
  // which becomes 0 to 10.
  if (lo < 0) {
    hi = hi - lo;
    lo = 0;
  }
  return std::fabs(DIndexToMass(hi) - DIndexToMass(lo));
}

// Index span of a mass window centred on `mass`, with the mass of index 0 taken as the lower
// limit.
double CalibrationTransformatorHPC::MassWidthToIndex(double mass, double massWidth) const {
  double lo = mass - massWidth / 2;
  double hi = mass + massWidth / 2;
  double const m0 = IndexToMass(0);
  // Moves the window and keeps its width: with m0 = 100, mass 101 and width 4, the window 99 to
  // 103 becomes 100 to 104.
  if (m0 >= lo) {
    lo = m0;
    hi = m0 + massWidth;
  }
  return std::fabs(MassToDIndex(hi) - MassToDIndex(lo));
}

void CalibrationTransformatorHPC::SerializeToBlob(std::vector<unsigned char>& blob) const {
  // Collects model record and HPC block apart from `blob`, because they are appended as one block,
  // model first.
  std::vector<unsigned char> block;
  getDestination().SerializeToBlob(block);
  calibration::detail::RecordBytes const hpc = calibration::detail::hpcBlock(*this);
  block.insert(block.end(), hpc.bytes().begin(), hpc.bytes().end());
  detail::appendLegacyBlock(blob, block);
}

void CalibrationTransformatorHPC::SerializeToString(std::string& text) const { SerializeTransformatorTemplate(*this, text); }

void CalibrationTransformatorHPC::SerializeDataToString(std::string& text) const { getDestination().SerializeToString(text); }

}  // namespace qarn::calibration::Transformation
