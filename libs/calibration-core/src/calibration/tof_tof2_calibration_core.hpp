#pragma once

// The fit routines of the time-of-flight calibrators. Every routine fits the time polynomial
//
//   t = c0 + c1 * x + c2 * x^2 + c3 * x^3,   x = sqrt(m) (TOF1) or sqrt(m + dm) (TOF2),
//
// to calibrants (x or the masses m, and the raw flight times t), reading and writing the
// coefficients it is handed by reference. Slope convention: c1 comes in as the squared slope A1
// (a routine that holds the slope uses sqrt(c1)) and goes out as the fitted slope k itself; a
// routine that does not fit the slope leaves c1 as it was. A routine writes only the outputs its
// comment names.
//
// "Guarded": the outputs listed are written, in the order listed, only when the fitted slope
// (polynomial coefficient 1) has magnitude above 1e-8 (a NaN slope is refused); otherwise they keep
// their values. A singular fit yields zero coefficients, so the guard refuses it too.
//
// The polynomial fits go through PolyFitAdvanced: no points throws std::runtime_error "Must specify
// at least one data point.", x and t of different lengths "Array-size mismatch." (also from the
// one-point and closed-form rules, which never read past either list), and more free coefficients
// than points "PolyFitAdvanced::EvalCoefficients(): iNumPara > size.".

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <vector>

namespace qarn::calibration::tof {

using Vec = std::vector<double>;

/// One point: c1 = (t0 - c0) / x0 and c2 = 0. Otherwise the least-squares line (linearRegression:
/// with all x equal c0 = c1 = 0 and a warning is logged; different lengths throw std::runtime_error
/// "linearRegression: x.size() != y.size()"); then c2 = 0.
void CalibrateLinearStandard(double& c0, double& c1, double& c2, Vec const& x, Vec const& t);

/// The least-squares parabola (centredQuadraticRegression). Its errors end the routine quietly: fewer than
/// three points or fewer than three distinct x set c0 = c1 = c2 = 0; lists of different length leave
/// them unchanged.
void CalibrateQuadraticStandard(double& c0, double& c1, double& c2, Vec const& x, Vec const& t);

/// Refits c0 with the slope held at sqrt(c1) and c2 held.
/// One point: if t0 > 0 and c1 > 1e-8, c0 = t0 - c2 x0^2 - sqrt(c1) x0.
/// Otherwise (coefficients 1 to 3 held): |c1| > 1e-8 holds 1 at sqrt(c1) and 2 at c2; c1 exactly 0
/// with order 3 holds them all at 0; anything else fits nothing. c0 = the fitted constant, unguarded.
void CalibrateLinearC0(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order);
/// The same with c3: one point (t0 > 0): c1 > 1e-8 gives c0 = t0 - sqrt(c1) x0 - c2 x0^2 - c3 x0^3,
/// c1 exactly 0 gives c0 = t0 - c2 x0^2 - c3 x0^3. Otherwise 2 and 3 are held at c2 and c3 and 1 as
/// above.
void CalibrateLinearC0(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order);

/// The slope alone, closed form for any number of points: c1 = S / Sxx with Sxx = sum x^2 and
/// S = sum (t - c0 - c2 x^2 [- c3 x^3]) x, taken only if Sxx > 1e-10 and |S / Sxx| > 1e-8.
void CalibrateLinearC1(double const& c0, double& c1, double const& c2, Vec const& x, Vec const& t);
void CalibrateLinearC1(double const& c0, double& c1, double const& c2, double const& c3, Vec const& x, Vec const& t);

/// Slope and constant with c2 (and c3) held. One point: if t0 > 0, r = t0 - c0 - c2 x0^2 [- c3 x0^3]
/// and, if |r| > 1e-8, c1 = r / x0. Otherwise a fit of the given order with coefficient 2 held at
/// c2 and 3 held at 0 (3 coefficients) or at c3 (4 coefficients): the fit is made with the terms
/// the model keeps, so only c0 and c1 are free; guarded: c1, c0.
void CalibrateLinear(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order);
void CalibrateLinear(double& c0, double& c1, double const& c2, double const& c3, Vec const& x, Vec const& t, int order);

/// A straight line. One point: if t0 > 0 and |t0 - c0| > 1e-8, c1 = (t0 - c0) / x0; c2 = 0 always.
/// Otherwise order 1, all free; guarded: c2 = 0, c1, c0.
void CalibrateLinearC0C1(double& c0, double& c1, double& c2, Vec const& x, Vec const& t);

/// Constant, slope and quadratic term.
/// 3 coefficients: one point: if t0 > 0 and c1 > 1e-8, c0 = t0 - c2 x0^2 - sqrt(c1) x0; two points:
/// 2 held at c2, guarded c1, c0; more: 3 held at 0, guarded c2, c1, c0.
/// 4 coefficients: one point: if t0 > 0, c0 = t0 - c2 x0^2 - sqrt(c1) x0 - c3 x0^3; two points: 2
/// and 3 held at 0, guarded c1, c0, then c2 = c3 = 0; more: 3 held at c3, guarded c2, c1, c0, then
/// c3 = 0.
void CalibrateQuadraticC0(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order);
void CalibrateQuadraticC0(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order);

/// 3 coefficients (order 2): one point: if t0 > 0 and |x0| > 1e-8, c1 = (t0 - c0 - c2 x0^2) / x0;
/// two points: 2 held at c2, guarded c1, c0; more: all free, guarded c2, c1, c0.
void CalibrateQuadraticC1(double& c0, double& c1, double& c2, Vec const& x, Vec const& t);
/// 4 coefficients: one point: c2 = c3 = 0 and, if t0 > 0 and |x0| > 1e-8, c1 = (t0 - c0) / x0; two
/// points: c2 = c3 = 0, 2 (and 3 at order 3) held at 0, guarded c1, c0; more: 3 held at c3,
/// guarded c2, c1, c0 (c3 unchanged).
void CalibrateQuadraticC1(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order);

/// 3 coefficients: one point: as CalibrateQuadraticC1; two points: 0 held at c0 and 3 at 0, guarded
/// c1, c2; more: 3 held at 0, guarded c2, c1, c0.
/// 4 coefficients: one point: as CalibrateQuadraticC1 (4); two points: 0 held at c0 and 3 at c3,
/// guarded c1, c2, then c3 = 0; more: 3 held at c3, guarded c2, c1, c0, then c3 = 0.
void CalibrateQuadraticC0C1C2(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order);
void CalibrateQuadraticC0C1C2(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order);

/// The robust reweighted fit (PolyFitAdvanced::IterateEvalCoefficients), any number of points:
/// every coefficient of the order free (3 coefficients) or 3 held at c3 (4 coefficients); guarded:
/// c2, c1, c0; the 4-coefficient form then sets c3 = 0.
void CalibrateIterativeRegression(double& c0, double& c1, double& c2, Vec const& x, Vec const& t, int order);
void CalibrateIterativeRegression(double& c0, double& c1, double& c2, double& c3, Vec const& x, Vec const& t, int order);

/// No mass shift: dm = 0 and x = sqrt(m). One point: if t0 > 0 and |x0| > 1e-8, c1 = (t0 - c0) / x0;
/// c2 = 0. Two points: 2 (and 3 at order 3) held at 0, guarded c1, c0; c2 = 0. More: 3 held at c3,
/// guarded c2, c1, c0. c3 = 0 on return.
void CalibrateQuadraticC1DM0(double& c0, double& c1, double& c2, double& c3, double& dm, Vec const& masses, Vec const& t,
                             int order);

/// The mass-shift searches (cdm_fit_functor.cpp): the shift dm and the polynomial of degree 2 (search
/// tolerance 1e-4) or 3 (1e-12) in sqrt(m + dm) that minimise the weighted residual spread. True when
/// the search ran (then dm and c0..c2 (c3) are written); false, with nothing changed, when the
/// lists differ in length or the start fit fails.
bool CalibrateQuadraticDM(double& c0, double& c1, double& c2, double& dm, Vec const& masses, Vec const& t, Vec const& weights);
bool CalibrateCubicDM(double& c0, double& c1, double& c2, double& c3, double& dm, Vec const& masses, Vec const& t,
                      Vec const& weights);

/// By the number of points n (of x): 1 or 2: c2 = 0 and CalibrateLinearC0C1 on (x, t); 3:
/// CalibrateQuadraticC1 (3) on (x, t); 0 or 4 and more: CalibrateQuadraticDM.
void CalibrateQuadraticC1DM(double& c0, double& c1, double& c2, double& dm, Vec const& x, Vec const& masses, Vec const& t,
                            Vec const& weights);
/// Five points or more: CalibrateCubicDM. Otherwise c3 = 0 and CalibrateQuadraticC1DM.
void calibrateCubicC1DM(double& c0, double& c1, double& c2, double& c3, double& dm, Vec const& x, Vec const& masses,
                        Vec const& t, Vec const& weights);

/// dm = dm - sum w_i (m_i - RawToMass(raw_i)) / sum w_i, RawToMass of the transformation (whose
/// mass shift is the dm passed in). Lists of different length throw std::invalid_argument, weights
/// summing to zero std::logic_error "Sum of weights is zero.", an empty transformation
/// std::invalid_argument.
void CalibrateDM(double& dm, Vec const& rawValues, Vec const& masses, Vec const& weights,
                 ICalibrationTransformatorPtr const& transformation);

/// c0 = c0 + mean(raw) - mean(MassToRaw(masses)) through the transformation. Empty lists throw
/// std::invalid_argument.
void CalibrateC0Timeshift(double& c0, Vec const& masses, Vec const& rawValues, ICalibrationTransformator const& transformation);
/// c1 = sqrt(c1) * mean(raw) / mean(MassToRaw(masses)): the squared slope in, the slope out. Empty
/// lists throw std::invalid_argument.
void CalibrateC1Timeratio(double& c1, Vec const& masses, Vec const& rawValues, ICalibrationTransformator const& transformation);

}  // namespace qarn::calibration::tof
