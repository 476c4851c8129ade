/*
 * Turns calibrant lists into time-polynomial coefficients, refitting more or fewer of them
 * depending on the number of points. A typical routine compares the list lengths, solves a single
 * point by hand and sends longer lists to a common wrapper around PolyFitAdvanced that can hold
 * chosen coefficients fixed. Fitted slopes pass a small threshold before they are copied to the
 * caller's references. Further routines adjust one parameter from residuals or means measured
 * through an existing transformation. Everything passes through the arguments; no state is kept
 * between calls.
 */
#include "calibration/tof_tof2_calibration_core.hpp"

#include <calibration-core/utilities/sqrt_vector.hpp>

#include <stats-models/poly_fit_advanced.hpp>
#include <stats-models/regression/linear.hpp>
#include <stats-models/regression/quadratic.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace qarn::calibration::tof {

namespace {

// Also applied to an incoming c1, which is a squared slope: there the floor corresponds to a slope
// of 1e-4.
constexpr double kSlopeFloor = 1e-8;

/// The acceptance guard: a fitted slope counts only with magnitude above 1e-8 (NaN never does).
bool accepted(double slope) { return std::fabs(slope) > kSlopeFloor; }

void requireSameLength(Vec const& x, Vec const& t) {
  if (x.size() != t.size()) QARN_THROW(std::runtime_error("Array-size mismatch."));
}

/// A coefficient held at a value during a fit.
struct Held {
  std::uint32_t index;
  double value;
};

/// The coefficients of a fit of t in x of the order, constant first, padded with zeros to four
/// entries. The held coefficients keep their values; every other one is free and starts at zero. A
/// held index above the order does not exist and has no effect. A singular fit leaves the free
/// coefficients at zero.
struct Fitted {
  double c[4] = {0.0, 0.0, 0.0, 0.0};
  double slope() const { return c[1]; }
};

Fitted fit(Vec const& x, Vec const& t, int order, std::initializer_list<Held> held, bool robust = false) {
  if (order < 1 || order > 3) QARN_THROW(std::invalid_argument("time-of-flight fit: the polynomial order must be 1, 2 or 3"));
  math::PolyFitAdvanced fitter;
  fitter.Set_Data(x, t, static_cast<std::uint32_t>(order));
  for (Held const& h : held) {
    // Flag 0 takes the coefficient out of the solve; both setters expect the value first and the
    // index second.
    fitter.Set_CoefficientFlags(0, h.index);
    fitter.Set_Coefficients(h.value, h.index);
  }
  if (robust) {
    fitter.IterateEvalCoefficients();
  } else {
    fitter.EvalCoefficients();
  }
  Vec coefficients;
  fitter.Get_Coefficients(coefficients);
  Fitted result;
  for (std::size_t i = 0; i < coefficients.size() && i < 4; ++i) result.c[i] = coefficients[i];
  return result;
}

/// Writes c2, c1, c0 (in that order) from an accepted fit.
bool takeQuadratic(Fitted const& f, double& c0, double& c1, double& c2) {
  if (!accepted(f.slope())) return false;
  c2 = f.c[2];
  c1 = f.c[1];
  c0 = f.c[0];
  return true;
}

/// Writes c1, c0 from an accepted fit.
bool takeLinear(Fitted const& f, double& c0, double& c1) {
  if (!accepted(f.slope())) return false;
  c1 = f.c[1];
  c0 = f.c[0];
  return true;
}

double mean(Vec const& values) {
  double sum = 0.0;
  for (double const v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

/// The mean of the raw values and of the transformation's raw values of the masses.
std::pair<double, double> rawMeans(Vec const& masses, Vec const& rawValues, ICalibrationTransformator const& transformation,
                                   char const* routine) {
  if (masses.empty() || rawValues.empty()) {
    QARN_THROW(std::invalid_argument(std::string(routine) + ": no reference masses or no raw values"));
  }
  Vec mapped;
  transformation.MassToRaw(masses, mapped);
  return {mean(rawValues), mean(mapped)};
}

}  // namespace

void CalibrateLinearStandard(double& c0, double& c1, double& c2, Vec const& x, Vec const& t) {
  if (x.size() == 1 && t.size() == 1) {
    c1 = (t[0] - c0) / x[0];
  } else {
    math::centredLinearRegression(x, t, c0, c1);
  }
  c2 = 0.0;
}

void CalibrateQuadraticStandard(double& c0, double& c1, double& c2, Vec const& x, Vec const& t) {
  try {
    math::centredQuadraticRegression(x, t, c0, c1, c2);
  } catch (std::exception const&) {
    // The regression has zeroed the outputs where it could not fit (too few points, ill-defined)
    // and left them alone for lists of different length; the calibrators refuse the zero slope.
  }
}

void CalibrateLinearC0(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    // sqrt(c1) turns the incoming squared slope into the slope: with c1 = 4, c2 = 0.1, x0 = 3 and
    // t0 = 10 the result is 10 - 0.9 - 6 = 3.1. c1 itself is not written and stays squared for the
    // caller.
    if (t[0] > 0 && c1 > kSlopeFloor) c0 = t[0] - c2 * x[0] * x[0] - std::sqrt(c1) * x[0];
    return;
  }
  if (std::fabs(c1) > kSlopeFloor) {
    c0 = fit(x, t, order, {{1, std::sqrt(c1)}, {2, c2}, {3, 0.0}}).c[0];
  } else if (c1 == 0.0 && order == 3) {
    c0 = fit(x, t, order, {{1, 0.0}, {2, 0.0}, {3, 0.0}}).c[0];
  }
}

void CalibrateLinearC0(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    double const x0 = x[0];
    if (t[0] > 0) {
      if (c1 > kSlopeFloor) {
        c0 = t[0] - std::sqrt(c1) * x0 - c2 * x0 * x0 - c3 * x0 * x0 * x0;
      } else if (c1 == 0.0) {
        // A c1 of exactly 0 means the slope term is absent, so it drops out of the sum; tiny
        // non-zero and negative values reach neither formula and leave c0 as it was.
        c0 = t[0] - c2 * x0 * x0 - c3 * x0 * x0 * x0;
      }
    }
    return;
  }
  if (std::fabs(c1) > kSlopeFloor) {
    c0 = fit(x, t, order, {{1, std::sqrt(c1)}, {2, c2}, {3, c3}}).c[0];
  } else if (c1 == 0.0 && order == 3) {
    c0 = fit(x, t, order, {{1, 0.0}, {2, c2}, {3, c3}}).c[0];
  }
}

void CalibrateLinearC1(double const& c0, double& c1, double const& c2, Vec const& x, Vec const& t) {
  CalibrateLinearC1(c0, c1, c2, 0.0, x, t);
}

// Least squares on the residuals that the held terms leave: with c0 = 1, c2 = c3 = 0, x = {1, 2}
// and t = {3, 5} the residuals are 2 and 4, so s = 2 + 8 = 10, sxx = 5 and c1 = 2. The incoming c1
// is not read, so its squared form does not matter.
void CalibrateLinearC1(double const& c0, double& c1, double const& c2, double const& c3, Vec const& x, Vec const& t) {
  requireSameLength(x, t);
  if (x.empty()) return;
  double sxx = 0.0;
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double const xi = x[i];
    sxx += xi * xi;
    s += (t[i] - c0 - c2 * xi * xi - c3 * xi * xi * xi) * xi;
  }
  if (sxx > 1e-10 && accepted(s / sxx)) c1 = s / sxx;
}

void CalibrateLinear(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    if (t[0] > 0) {
      double const r = t[0] - c0 - c2 * x[0] * x[0];
      if (std::fabs(r) > kSlopeFloor) c1 = r / x[0];
    }
    return;
  }
  // c2 stays the model's quadratic term and there is no cubic one: fitting either would give a
  // slope and constant that belong to another curve than the one the model keeps.
  takeLinear(fit(x, t, order, {{2, c2}, {3, 0.0}}), c0, c1);
}

void CalibrateLinear(double& c0, double& c1, double const& c2, double const& c3, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    if (t[0] > 0) {
      double const x0 = x[0];
      double const r = t[0] - c0 - c2 * x0 * x0 - c3 * x0 * x0 * x0;
      if (std::fabs(r) > kSlopeFloor) c1 = r / x0;
    }
    return;
  }
  takeLinear(fit(x, t, order, {{2, c2}, {3, c3}}), c0, c1);
}

void CalibrateLinearC0C1(double& c0, double& c1, double& c2, Vec const& x, Vec const& t) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    if (t[0] > 0 && std::fabs(t[0] - c0) > kSlopeFloor) c1 = (t[0] - c0) / x[0];
    // Cleared even when the point was refused, whereas a refused fit further down returns early
    // and keeps c2.
    c2 = 0.0;
    return;
  }
  Fitted const f = fit(x, t, 1, {});
  if (!accepted(f.slope())) return;
  c2 = 0.0;
  c1 = f.c[1];
  c0 = f.c[0];
}

void CalibrateQuadraticC0(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    if (t[0] > 0 && c1 > kSlopeFloor) c0 = t[0] - c2 * x[0] * x[0] - std::sqrt(c1) * x[0];
    return;
  }
  if (x.size() == 2) {
    // Two points cannot fix three coefficients, so at order 2 the known c2 is held and only the
    // constant and slope are solved.
    takeLinear(fit(x, t, order, {{2, c2}}), c0, c1);
    return;
  }
  takeQuadratic(fit(x, t, order, {{3, 0.0}}), c0, c1, c2);
}

void CalibrateQuadraticC0(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    double const x0 = x[0];
    if (t[0] > 0) c0 = t[0] - c2 * x0 * x0 - std::sqrt(c1) * x0 - c3 * x0 * x0 * x0;
    return;
  }
  if (x.size() == 2) {
    // Here two points are fitted as a pure line. c2 and c3 are cleared after the fit, so an
    // exception from it leaves them untouched, while a slope refused by the guard still clears
    // them.
    takeLinear(fit(x, t, order, {{2, 0.0}, {3, 0.0}}), c0, c1);
    c2 = 0.0;
    c3 = 0.0;
    return;
  }
  takeQuadratic(fit(x, t, order, {{3, c3}}), c0, c1, c2);
  // c3 has to survive until the fit above has read it as the held cubic term, so it is cleared
  // last, whether or not the slope was accepted.
  c3 = 0.0;
}

void CalibrateQuadraticC1(double& c0, double& c1, double& c2, Vec const& x, Vec const& t) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    if (t[0] > 0 && std::fabs(x[0]) > kSlopeFloor) c1 = (t[0] - c0 - c2 * x[0] * x[0]) / x[0];
    return;
  }
  if (x.size() == 2) {
    takeLinear(fit(x, t, 2, {{2, c2}}), c0, c1);
    return;
  }
  takeQuadratic(fit(x, t, 2, {}), c0, c1, c2);
}

void CalibrateQuadraticC1(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    c2 = 0.0;
    c3 = 0.0;
    if (t[0] > 0 && std::fabs(x[0]) > kSlopeFloor) c1 = (t[0] - c0) / x[0];
    return;
  }
  if (x.size() == 2) {
    c2 = 0.0;
    c3 = 0.0;
    takeLinear(fit(x, t, order, {{2, 0.0}, {3, 0.0}}), c0, c1);
    return;
  }
  takeQuadratic(fit(x, t, order, {{3, c3}}), c0, c1, c2);
}

void CalibrateQuadraticC0C1C2(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    if (t[0] > 0 && std::fabs(x[0]) > kSlopeFloor) c1 = (t[0] - c0 - c2 * x[0] * x[0]) / x[0];
    return;
  }
  if (x.size() == 2) {
    // The constant is held instead of the quadratic term, which leaves slope and curvature for two
    // points: with c0 = 0 and order 2, (1, 3) and (2, 10) give c1 + c2 = 3 and 2 c1 + 4 c2 = 10,
    // hence c1 = 1 and c2 = 2.
    Fitted const f = fit(x, t, order, {{0, c0}, {3, 0.0}});
    if (accepted(f.slope())) {
      c1 = f.c[1];
      c2 = f.c[2];
    }
    return;
  }
  takeQuadratic(fit(x, t, order, {{3, 0.0}}), c0, c1, c2);
}

void CalibrateQuadraticC0C1C2(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  if (x.size() == 1) {
    c2 = 0.0;
    c3 = 0.0;
    if (t[0] > 0 && std::fabs(x[0]) > kSlopeFloor) c1 = (t[0] - c0) / x[0];
    return;
  }
  if (x.size() == 2) {
    Fitted const f = fit(x, t, order, {{0, c0}, {3, c3}});
    if (accepted(f.slope())) {
      c1 = f.c[1];
      c2 = f.c[2];
    }
    c3 = 0.0;
    return;
  }
  takeQuadratic(fit(x, t, order, {{3, c3}}), c0, c1, c2);
  c3 = 0.0;
}

void CalibrateIterativeRegression(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  takeQuadratic(fit(x, t, order, {}, true), c0, c1, c2);
}

void CalibrateIterativeRegression(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order) {
  requireSameLength(x, t);
  takeQuadratic(fit(x, t, order, {{3, c3}}, true), c0, c1, c2);
  c3 = 0.0;
}

void CalibrateQuadraticC1DM0(double& c0, double& c1, double& c2, double& c3, double& dm, Vec const& masses, Vec const& t,
                             int order) {
  requireSameLength(masses, t);
  Vec const x = detail::sqrtVector(masses, 0.0);
  // Cleared before the branches because x is built from the unshifted masses; an empty list falls
  // through to the last branch, where the fitter throws with dm already 0.
  dm = 0.0;
  if (x.size() == 1) {
    if (t[0] > 0 && std::fabs(x[0]) > kSlopeFloor) c1 = (t[0] - c0) / x[0];
    c2 = 0.0;
  } else if (x.size() == 2) {
    takeLinear(fit(x, t, order, {{2, 0.0}, {3, 0.0}}), c0, c1);
    c2 = 0.0;
  } else {
    takeQuadratic(fit(x, t, order, {{3, c3}}), c0, c1, c2);
  }
  c3 = 0.0;
}

// Four unknowns, c0, c1, c2 and dm, call for at least four points, so dm is left as passed in for
// one to three. Those small cases use x, while the search works from the masses because each trial
// dm changes sqrt(m + dm).
void CalibrateQuadraticC1DM(double& c0, double& c1, double& c2, double& dm, Vec const& x, Vec const& masses, Vec const& t,
                            Vec const& weights) {
  std::size_t const n = x.size();
  if (n == 1 || n == 2) {
    // CalibrateLinearC0C1 keeps c2 when it refuses a two-point slope, so the zero has to be set
    // here.
    c2 = 0.0;
    CalibrateLinearC0C1(c0, c1, c2, x, t);
  } else if (n == 3) {
    CalibrateQuadraticC1(c0, c1, c2, x, t);
  } else {
    CalibrateQuadraticDM(c0, c1, c2, dm, masses, t, weights);
  }
}

void calibrateCubicC1DM(double& c0, double& c1, double& c2, double& c3, double& dm, Vec const& x, Vec const& masses,
                        Vec const& t, Vec const& weights) {
  // The cubic term adds a fifth unknown, hence the fifth point. With fewer, c3 is cleared and the
  // quadratic model makes its own choice by point count.
  if (x.size() >= 5) {
    CalibrateCubicDM(c0, c1, c2, c3, dm, masses, t, weights);
    return;
  }
  c3 = 0.0;
  CalibrateQuadraticC1DM(c0, c1, c2, dm, x, masses, t, weights);
}

void CalibrateDM(double& dm, Vec const& rawValues, Vec const& masses, Vec const& weights,
                 ICalibrationTransformatorPtr const& transformation) {
  if (!transformation) QARN_THROW(std::invalid_argument("CalibrateDM: expected a transformation"));
  if (masses.size() != rawValues.size() || weights.size() != rawValues.size()) {
    QARN_THROW(std::invalid_argument("CalibrateDM: raw values, reference masses and weights differ in length"));
  }
  double weighted = 0.0;
  double sumWeights = 0.0;
  for (std::size_t i = 0; i < rawValues.size(); ++i) {
    weighted += weights[i] * (masses[i] - transformation->RawToMass(rawValues[i]));
    sumWeights += weights[i];
  }
  if (sumWeights == 0.0) QARN_THROW(std::logic_error("Sum of weights is zero."));
  // Since m = x^2 - dm, the computed mass rises when dm falls, which is why the mean residual is
  // subtracted: references averaging 0.5 above the computed masses take dm from 0 to -0.5.
  dm -= weighted / sumWeights;
}

void CalibrateC0Timeshift(double& c0, Vec const& masses, Vec const& rawValues, ICalibrationTransformator const& transformation) {
  auto const [raw, mapped] = rawMeans(masses, rawValues, transformation, "CalibrateC0Timeshift");
  // A time shift moves every raw value alike, so the difference of the means is the correction: c0
  // = 10 with means 105 and 100 becomes 15.
  c0 = c0 + raw - mapped;
}

void CalibrateC1Timeratio(double& c1, Vec const& masses, Vec const& rawValues, ICalibrationTransformator const& transformation) {
  auto const [raw, mapped] = rawMeans(masses, rawValues, transformation, "CalibrateC1Timeratio");
  // Scales the slope, not its square: c1 = 4 is slope 2, and means of 101 and 100 give 2.02. The
  // result is no longer squared, so feeding it back in would take the root again.
  c1 = std::sqrt(c1) * raw / mapped;
}

}  // namespace qarn::calibration::tof
