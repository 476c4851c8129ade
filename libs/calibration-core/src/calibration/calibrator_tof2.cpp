/*
 * Fits the flight-time model that adds a cubic term and a mass shift to the parabola, from a
 * calibration record or from an existing transformation. ComputeFunctionalCoefficients loads five
 * start values and the weights, builds the abscissa x from the start shift, and lets the mode pick
 * a routine that updates some of the values in place. It then converts the slope and tests whether
 * the calibrants determine the free terms. Calibrate wraps this fit with the record check before
 * it and the monotonicity check after it. Recalibrate follows a shorter path with fewer modes,
 * unit weights and no determinacy checks of its own.
 */
#include "calibration/calibrator_tof2.hpp"

#include "calibration/calibrator_tof_common.hpp"
#include "calibration/fit_determinacy.hpp"
#include "calibration/fitted_terms.hpp"
#include "calibration/tof_tof2_calibration_core.hpp"

#include <calibration-core/calibration/calibration_helpers.hpp>
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/utilities/sqrt_vector.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace qarn::calibration::Calibration {

using namespace tof;
using Mode = ICalibrationMode::ModeId;

namespace {
std::string const kPrefix = "qarn::calibration::Calibration::CalibratorTOF2::ComputeFunctionalCoefficients:";
}  // namespace

ICalibrationTransformatorPtr CalibratorTOF2::Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const {
  // Refuses an empty or foreign record before the next line dereferences it.
  ICalibrationDataTOFPtr const tofData = detail::requireTofData(data);
  ICalibrationConstantsPhysicalPtr const physical = ExtractPhysicalCoefficients(data);
  ICalibrationConstantsFunctionalPtr const functional = ComputeFunctionalCoefficients(tofData, mode);
  return detail::monotonicTransformation(functional, physical, tofData->GetReferenceMZ());
}

ICalibrationConstantsPhysicalPtr CalibratorTOF2::ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const {
  return data->GetPhysicalConstants();
}

ICalibrationConstantsFunctionalPtr CalibratorTOF2::ComputeFunctionalCoefficients(ICalibrationDataTOFPtr const& data,
                                                                                 ICalibrationModePtr const& mode) const {
  Mode const id = detail::requireMode(mode).GetModeID();

  // Start values: the fallback constants when they are TOF2 ones. c1 enters the routines as the
  // squared slope A1.
  ICalibrationConstantsFunctionalPtr const fallback = data->GetFallbackFunctionalConstants();
  // Null for absent constants and for constants of another kind, TOF1 ones included; all five
  // values then start at 0.
  auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(fallback);
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0, dm = 0.0;
  double fallbackA1 = 0.0, fallbackC1 = 0.0;
  if (tof2) {
    c0 = tof2->GetA0();
    c1 = tof2->GetA1();
    c2 = tof2->GetA2();
    c3 = tof2->GetA3();
    dm = tof2->GetDM();
    fallbackA1 = c1;
    fallbackC1 = tof2->GetC1();
  }

  std::vector<double> const ref = data->GetReferenceMZ();
  std::vector<double> const raw = data->GetRawValues();
  std::vector<double> w = data->GetWeights();
  // Missing weights count as equal ones. The length test comes before ValidateData, so a wrong
  // number of weights is reported ahead of anything that call refuses.
  if (w.empty()) w.assign(ref.size(), 1.0);
  if (w.size() != ref.size()) QARN_THROW(std::invalid_argument("Size of weights vector doesn't match."));
  ValidateData(ref, raw, mode);
  // Uses the shift of the start values: with dm = 1 a mass of 99 gives x = 10. A routine in the
  // switch may change dm afterwards, and x does not follow; for that reason the residual check at
  // the end computes its abscissa again from the final dm.
  std::vector<double> const x = calibration::detail::sqrtVector(ref, dm);
  std::size_t const n = ref.size();
  calibration::detail::FittedTerms const terms = detail::tof2FittedTerms(id, n);

  // Both modes that call this cannot work without a model, so missing TOF2 constants throw here,
  // before the fitting routine is entered. The TOF1 calibrator instead skips the fit and lets the
  // zero slope be refused.
  auto reference = [&] {
    if (!tof2) {
      QARN_THROW(std::invalid_argument("CalibratorTOF2::ComputeFunctionalCoefficients:: fails due to missing funcConsts"));
    }
    return createTransformator(fallback, createCalibrationConstantsPhysicalTOF(data->GetTimeDelay(), data->GetTimeBase()));
  };

  switch (id) {
    case Mode::ID_MODE_LINEAR_C0:
      CalibrateLinearC0(c0, c1, c2, c3, x, raw, 3);
      break;
    case Mode::ID_MODE_C1:
      CalibrateLinearC1(c0, c1, c2, c3, x, raw);
      break;
    case Mode::ID_MODE_LINEAR:
      // The model keeps the start's c2, c3 and mass shift (all 0 without fallback constants): the
      // line is fitted with those terms held, so the constants describe the calibrants as fitted.
      CalibrateLinear(c0, c1, c2, c3, x, raw, 3);
      break;
    case Mode::ID_MODE_ITERATIVE_REGRESSION:
      if (n > 9) {
        CalibrateIterativeRegression(c0, c1, c2, c3, x, raw, 3);
      } else {
        CalibrateQuadraticC1(c0, c1, c2, c3, x, raw, 3);
      }
      break;
    case Mode::ID_MODE_QUADRATIC_C0:
      CalibrateQuadraticC0(c0, c1, c2, c3, x, raw, 3);
      break;
    case Mode::ID_MODE_QUADRATIC_C1:
      CalibrateQuadraticC1(c0, c1, c2, c3, x, raw, 3);
      c3 = 0.0;
      break;
    case Mode::ID_MODE_QUADRATIC_C1C2C0:
      CalibrateQuadraticC0C1C2(c0, c1, c2, c3, x, raw, 3);
      break;
    case Mode::ID_MODE_LINEAR_C0C1:
      // CalibrateLinearC0C1 has no cubic argument, so a c3 left over from the start values would
      // enter the returned constants without the fit having taken it into account.
      c3 = 0.0;
      CalibrateLinearC0C1(c0, c1, c2, x, raw);
      break;
    case Mode::ID_MODE_C0_TIMESHIFT:
      CalibrateC0Timeshift(c0, ref, raw, *reference());
      break;
    case Mode::ID_MODE_C1_TIMERATIO:
      CalibrateC1Timeratio(c1, ref, raw, *reference());
      break;
    // The model grows with the data: a line up to two calibrants, a parabola for three, a parabola
    // with mass shift for four, a cubic with mass shift from five. That is 2, 3, 4 and 5 free
    // values, so from two calibrants on there are never more unknowns than points.
    case Mode::ID_MODE_BY_CALIBRANT_COUNT:
      if (n <= 2) {
        c3 = 0.0;
        CalibrateLinearStandard(c0, c1, c2, x, raw);
      } else if (n == 3) {
        CalibrateQuadraticStandard(c0, c1, c2, x, raw);
      } else if (n == 4) {
        // If the search for the shift fails, the routine returns false and leaves its outputs
        // alone. c1 then still equals fallbackA1, and slopeToC1 returns the fallback C1, or throws
        // when there were no fallback constants and c1 is 0.
        CalibrateQuadraticDM(c0, c1, c2, dm, ref, raw, w);
      } else {
        CalibrateCubicDM(c0, c1, c2, c3, dm, ref, raw, w);
      }
      break;
    case Mode::ID_MODE_QUADRATIC_C1_DM:
      c3 = 0.0;
      CalibrateQuadraticC1DM(c0, c1, c2, dm, x, ref, raw, w);
      break;
    case Mode::ID_MODE_CUBIC_C1_DM:
      calibrateCubicC1DM(c0, c1, c2, c3, dm, x, ref, raw, w);
      break;
    case Mode::ID_MODE_DM:
      // Without fallback constants there is no model whose shift could be refitted: nothing is
      // fitted, and the zero slope is refused below.
      if (tof2) {
        ICalibrationTransformatorPtr const unshifted(createTransformator(fallback, createCalibrationConstantsPhysicalTOF()).release());
        // The raw values come before the reference masses here, the reverse of the time-shift and
        // time-ratio calls; both are vectors of double, so a swapped call would still compile.
        // Just dm is fitted, so c1 keeps its start value and slopeToC1 hands back the fallback C1
        // exactly.
        CalibrateDM(dm, raw, ref, w, unshifted);
      }
      break;
    case Mode::ID_MODE_QUADRATIC_STANDARD:
      if (n > 2) {
        CalibrateQuadraticStandard(c0, c1, c2, x, raw);
      } else {
        CalibrateLinearStandard(c0, c1, c2, x, raw);
      }
      break;
    case Mode::ID_MODE_LINEAR_C0C1_UNSHIFTED:
      // This mode returns a plain line in sqrt(m). Clearing the other terms is not enough, because
      // x already contains the start shift, so the fit gets its own abscissa with shift 0.
      c2 = 0.0;
      c3 = 0.0;
      dm = 0.0;
      CalibrateLinearC0C1(c0, c1, c2, calibration::detail::sqrtVector(ref, 0.0), raw);
      break;
    case Mode::ID_MODE_QUADRATIC_C1_DM0:
      CalibrateQuadraticC1DM0(c0, c1, c2, c3, dm, ref, raw, 3);
      break;
    case Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR:
      // Five calibrants are the least for the cubic with mass shift, which has five coefficients.
      // The same limit appears in Recalibrate and in getMinNumCalibrantsForFullRecal, and the
      // three have to change together.
      if (n > 4) {
        calibrateCubicC1DM(c0, c1, c2, c3, dm, x, ref, raw, w);
      } else {
        CalibrateLinear(c0, c1, c2, c3, x, raw, 3);
      }
      break;
    default:
      QARN_THROW(std::invalid_argument("CalibratorTOF2::ComputeFunctionalCoefficients: Unknown calibration mode (" +
                                       std::to_string(static_cast<int>(id)) + ")"));
  }

  double const constantC1 = detail::slopeToC1(c1, fallbackA1, fallbackC1);
  // Repeated or clustered masses leave the free coefficients to the noise of the calibrants;
  // refused here, after the fit's own refusals, like a set of one mass.
  calibration::detail::requireDistinctMasses(kPrefix, static_cast<int>(id), ref, terms);
  // The conditioning is judged on the abscissa handed to the line fit: without shift for
  // ID_MODE_LINEAR_C0C1_UNSHIFTED, with the start shift for the other modes.
  calibration::detail::requireWellConditioned(
      kPrefix, static_cast<int>(id), id == Mode::ID_MODE_LINEAR_C0C1_UNSHIFTED ? calibration::detail::sqrtVector(ref, 0.0) : x,
      terms);
  if (terms.count() >= 2 && !terms.robust) {
    // The returned model at its own calibrants: its shift, its coefficients; the mass-shift fits
    // are weighted, the others not.
    calibration::detail::requireFitsCalibrants(kPrefix, static_cast<int>(id), calibration::detail::sqrtVector(ref, dm), raw,
                                               terms.massShift ? w : std::vector<double>(n, 1.0), terms.polynomial,
                                               {c0, std::sqrt(1e12 / constantC1), c2, c3},
                                               calibration::detail::ResidualScale::flightTime);
  }
  return createCalibrationConstantsFunctionalTOF2(c0, constantC1, c2, c3, dm, static_cast<int>(id));
}

ICalibrationTransformatorPtr CalibratorTOF2::Recalibrate(ICalibrationTransformator const& transformation,
                                                         std::vector<double> const& referenceMasses,
                                                         std::vector<double> const& rawValues, ICalibrationMode::ModeId mode) const {
  auto const functional = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(transformation.GetFunctionalConstants());
  if (!functional) QARN_THROW(std::runtime_error("Expected TOF2 functional constants."));

  // Here c1 holds the slope itself from the start.
  double c0 = functional->GetA0();
  double c1 = std::sqrt(1e12 / functional->GetC1());
  double c2 = functional->GetA2();
  double c3 = functional->GetA3();
  double dm = functional->GetDM();
  // Two abscissas are kept: x0, without shift, goes to the cubic fit that also determines dm,
  // while x, with the stored shift, goes to the linear fits that are not given dm.
  std::vector<double> const x0 = calibration::detail::sqrtVector(referenceMasses, 0.0);
  std::vector<double> const x = calibration::detail::sqrtVector(referenceMasses, dm);

  switch (mode) {
    case Mode::ID_MODE_C1:
      CalibrateLinearC1(c0, c1, c2, c3, x, rawValues);
      break;
    case Mode::ID_MODE_LINEAR:
      CalibrateLinear(c0, c1, c2, c3, x, rawValues, 3);
      break;
    case Mode::ID_MODE_C0_TIMESHIFT:
      CalibrateC0Timeshift(c0, referenceMasses, rawValues, transformation);
      break;
    case Mode::ID_MODE_C1_TIMERATIO:
      // The time-ratio routine expects the squared slope: C1 = 1e10 gives 100 here, where the
      // slope computed above was 10.
      c1 = 1e12 / functional->GetC1();
      CalibrateC1Timeratio(c1, referenceMasses, rawValues, transformation);
      break;
    case Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR:
      // With up to four masses the whole call is handed to the linear mode, which writes the
      // constants and checks the result itself, hence the direct return. The recursion ends after
      // one step because ID_MODE_LINEAR has its own case.
      if (referenceMasses.size() <= 4) return Recalibrate(transformation, referenceMasses, rawValues, Mode::ID_MODE_LINEAR);
      calibrateCubicC1DM(c0, c1, c2, c3, dm, x0, referenceMasses, rawValues,
                         std::vector<double>(referenceMasses.size(), 1.0));
      break;
    default:
      QARN_THROW(std::runtime_error("Recalibration mode not supported."));
  }

  double const constantC1 = detail::c1FromSlope(c1);
  // Up to this point nothing has been written, so an unsupported mode, a failing fit or an
  // unusable slope leaves the constants unchanged. All five are then set before the transformation
  // is built from them.
  functional->SetA0(c0);
  functional->SetC1(constantC1);
  functional->SetA2(c2);
  functional->SetA3(c3);
  functional->SetDM(dm);
  ICalibrationTransformatorPtr const refitted(createTransformatorTof2(functional, transformation.GetPhysicalConstants()).release());
  return returnTrafoIfMonotonic(refitted, referenceMasses);
}

std::size_t CalibratorTOF2::getMinNumCalibrantsForFullRecal(ICalibrationMode::ModeId mode) const {
  switch (mode) {
    case Mode::ID_MODE_C1:
      // The largest size_t puts the minimum out of reach of a real calibrant count. The linear,
      // time-shift and time-ratio modes, which Recalibrate accepts, throw here.
      return std::numeric_limits<std::size_t>::max();
    case Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR:
      return 5;
    default:
      QARN_THROW(std::runtime_error("Recalibration mode not supported."));
  }
}

}  // namespace qarn::calibration::Calibration
