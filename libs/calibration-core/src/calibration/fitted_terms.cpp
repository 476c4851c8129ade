#include "calibration/fitted_terms.hpp"

namespace qarn::calibration::Calibration::detail {

namespace {

using calibration::detail::FittedTerms;
using Mode = ICalibrationMode::ModeId;

constexpr unsigned kC0 = 1u, kC1 = 2u, kC2 = 4u, kC3 = 8u;

FittedTerms terms(unsigned polynomial, bool massShift = false, bool robust = false) {
  return FittedTerms{polynomial, massShift, robust};
}

/// A straight line: the slope alone through one calibrant, slope and constant through more.
FittedTerms line(std::size_t n) { return terms(n == 1 ? kC1 : kC0 | kC1); }

/// The C1 fits of the quadratic routines: slope, then line, then parabola as calibrants allow.
FittedTerms quadraticC1(std::size_t n) { return n >= 3 ? terms(kC0 | kC1 | kC2) : line(n); }

/// The constant alone through one calibrant, then line, then parabola.
FittedTerms quadraticC0(std::size_t n) { return n == 1 ? terms(kC0) : quadraticC1(n); }

/// The slope through one calibrant, slope and quadratic term (constant held) through two, then the
/// parabola.
FittedTerms quadraticC0C1C2(std::size_t n) {
  if (n == 1) return terms(kC1);
  return terms(n == 2 ? kC1 | kC2 : kC0 | kC1 | kC2);
}

/// The quadratic mass-shift fits by calibrant count (modes 15 and 16 below five calibrants).
FittedTerms quadraticShift(std::size_t n) { return n >= 4 ? terms(kC0 | kC1 | kC2, true) : quadraticC1(n); }

FittedTerms cubicShift() { return terms(kC0 | kC1 | kC2 | kC3, true); }

/// The terms of the modes whose fit routine both generations share; an empty set (no terms) for
/// the others.
FittedTerms sharedFittedTerms(Mode mode, std::size_t n) {
  switch (mode) {
    case Mode::ID_MODE_LINEAR_C0:
    case Mode::ID_MODE_C0_TIMESHIFT:
      return terms(kC0);
    case Mode::ID_MODE_C1:
    case Mode::ID_MODE_C1_TIMERATIO:
      return terms(kC1);
    case Mode::ID_MODE_LINEAR:
    case Mode::ID_MODE_LINEAR_C0C1:
      return line(n);
    case Mode::ID_MODE_ITERATIVE_REGRESSION:
      return n > 9 ? terms(kC0 | kC1 | kC2, false, true) : quadraticC1(n);
    case Mode::ID_MODE_QUADRATIC_C0:
      return quadraticC0(n);
    case Mode::ID_MODE_QUADRATIC_C1:
    case Mode::ID_MODE_QUADRATIC_STANDARD:
      return quadraticC1(n);
    case Mode::ID_MODE_QUADRATIC_C1C2C0:
      return quadraticC0C1C2(n);
    default:
      return {};
  }
}

}  // namespace

FittedTerms tof1FittedTerms(ICalibrationMode::ModeId mode, std::size_t n) {
  // The first generation has no mass shift: its "cubic or linear" mode is the quadratic C1 fit.
  if (mode == Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR) return quadraticC1(n);
  return sharedFittedTerms(mode, n);
}

FittedTerms tof2FittedTerms(ICalibrationMode::ModeId mode, std::size_t n) {
  switch (mode) {
    case Mode::ID_MODE_DM:
      return terms(0, true);
    case Mode::ID_MODE_LINEAR_C0C1_UNSHIFTED:
      return line(n);
    case Mode::ID_MODE_QUADRATIC_C1_DM0:
      return quadraticC1(n);
    case Mode::ID_MODE_BY_CALIBRANT_COUNT:
    case Mode::ID_MODE_CUBIC_C1_DM:
      return n >= 5 ? cubicShift() : quadraticShift(n);
    case Mode::ID_MODE_QUADRATIC_C1_DM:
      return quadraticShift(n);
    case Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR:
      return n > 4 ? cubicShift() : line(n);
    default:
      return sharedFittedTerms(mode, n);
  }
}

}  // namespace qarn::calibration::Calibration::detail
