/*
 * Fits the coefficients of a flight-time model that is a parabola in sqrt(m), either from a
 * calibration record or by refitting an existing transformation. Calibrate checks the record,
 * fetches its physical constants, runs ComputeFunctionalCoefficients and passes both sets of
 * constants to the shared monotonicity step. Within the fit, the routine of the mode updates the
 * start values in place, so a term it is not given keeps its start value. The slope then becomes
 * C1, and the determinacy checks decide whether the result is returned. Recalibrate starts from
 * the constants of the given transformation and writes the refitted values into them.
 */
#include "calibration/calibrator_tof.hpp"

#include "calibration/calibrator_tof_common.hpp"
#include "calibration/fit_determinacy.hpp"
#include "calibration/fitted_terms.hpp"
#include "calibration/tof_tof2_calibration_core.hpp"

#include <calibration-core/calibration/calibration_helpers.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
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
std::string const kPrefix = "qarn::calibration::Calibration::CalibratorTOF::ComputeFunctionalCoefficients:";
}  // namespace

ICalibrationTransformatorPtr CalibratorTOF::Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const {
  // This cast must come first: it refuses an empty or foreign record before
  // ExtractPhysicalCoefficients dereferences the pointer. An empty mode is refused later, at the
  // start of ComputeFunctionalCoefficients.
  ICalibrationDataTOFPtr const tofData = detail::requireTofData(data);
  ICalibrationConstantsPhysicalPtr const physical = ExtractPhysicalCoefficients(data);
  ICalibrationConstantsFunctionalPtr const functional = ComputeFunctionalCoefficients(tofData, mode);
  return detail::monotonicTransformation(functional, physical, tofData->GetReferenceMZ());
}

ICalibrationConstantsPhysicalPtr CalibratorTOF::ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const {
  return data->GetPhysicalConstants();
}

ICalibrationConstantsFunctionalPtr CalibratorTOF::ComputeFunctionalCoefficients(ICalibrationDataTOFPtr const& data,
                                                                                ICalibrationModePtr const& mode) const {
  Mode const id = detail::requireMode(mode).GetModeID();

  // Start values: the fallback constants when they are TOF1 ones. c1 enters the routines as the
  // squared slope A1.
  ICalibrationConstantsFunctionalPtr const fallback = data->GetFallbackFunctionalConstants();
  // The cast yields null both for absent fallback constants and for constants of another kind, so
  // either case starts the fit from zeros.
  auto const tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(fallback);
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;
  // Kept so that slopeToC1 can tell an untouched c1 from a fitted one. The start value is a
  // squared slope, while a fitted value is read as the slope itself. With C1 = 2.5e11 the start is
  // 4; a time-shift fit leaves it there, and reading that 4 as a slope would give 1e12 / 16 =
  // 6.25e10 instead of 2.5e11.
  double fallbackA1 = 0.0, fallbackC1 = 0.0;
  if (tof1) {
    c0 = tof1->GetA0();
    c1 = tof1->GetA1();
    c2 = tof1->GetA2();
    fallbackA1 = c1;
    fallbackC1 = tof1->GetC1();
  }

  std::vector<double> const ref = data->GetReferenceMZ();
  std::vector<double> const raw = data->GetRawValues();
  ValidateData(raw, ref, mode);
  std::vector<double> const x = calibration::detail::sqrtVector(ref, 0.0);
  std::size_t const n = raw.size();
  // The calibrant count is needed as well as the mode because two modes below switch routines on
  // it. If a threshold in the switch changes, tof1FittedTerms has to agree, or the checks after
  // the fit judge the wrong set of free terms.
  calibration::detail::FittedTerms const terms = detail::tof1FittedTerms(id, n);

  // The reference model of the time-shift and time-ratio modes.
  auto reference = [&] {
    // Built on demand, because just the time-shift and time-ratio modes need a model, and both
    // test tof1 first, so fallback is not null here.
    return createTransformator(fallback, createCalibrationConstantsPhysicalTOF(data->GetTimeDelay(), data->GetTimeBase()));
  };

  switch (id) {
    case Mode::ID_MODE_LINEAR_C0:
      CalibrateLinearC0(c0, c1, c2, x, raw, 2);
      break;
    case Mode::ID_MODE_C1:
      CalibrateLinearC1(c0, c1, c2, x, raw);
      break;
    case Mode::ID_MODE_LINEAR:
    case Mode::ID_MODE_LINEAR_C0C1:
      CalibrateLinearC0C1(c0, c1, c2, x, raw);
      break;
    case Mode::ID_MODE_ITERATIVE_REGRESSION:
      // Ten calibrants are the least for the iterative regression; with nine or fewer this mode
      // runs the same routine as ID_MODE_QUADRATIC_C1.
      if (n > 9) {
        CalibrateIterativeRegression(c0, c1, c2, x, raw, 2);
      } else {
        CalibrateQuadraticC1(c0, c1, c2, x, raw);
      }
      break;
    case Mode::ID_MODE_QUADRATIC_C0:
      CalibrateQuadraticC0(c0, c1, c2, x, raw, 2);
      break;
    case Mode::ID_MODE_QUADRATIC_C1:
    case Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR:
      CalibrateQuadraticC1(c0, c1, c2, x, raw);
      break;
    case Mode::ID_MODE_QUADRATIC_C1C2C0:
      CalibrateQuadraticC0C1C2(c0, c1, c2, x, raw, 2);
      break;
    case Mode::ID_MODE_C0_TIMESHIFT:
      // Without fallback constants there is no model to shift: nothing is fitted, and the zero
      // slope is refused below.
      if (tof1) CalibrateC0Timeshift(c0, ref, raw, *reference());
      break;
    case Mode::ID_MODE_C1_TIMERATIO:
      if (tof1) CalibrateC1Timeratio(c1, ref, raw, *reference());
      break;
    case Mode::ID_MODE_QUADRATIC_STANDARD:
      if (n > 2) {
        CalibrateQuadraticStandard(c0, c1, c2, x, raw);
      } else {
        CalibrateLinearStandard(c0, c1, c2, x, raw);
      }
      break;
    default:
      QARN_THROW(std::runtime_error("Qarn::CCO::Calibration::CalibratorTOF::ComputeFunctionalCoefficients: Unknown calibration mode"));
  }

  double const constantC1 = detail::slopeToC1(c1, fallbackA1, fallbackC1);
  // Repeated or clustered masses leave the free coefficients to the noise of the calibrants;
  // refused here, after the fit's own refusals, like a set of one mass.
  calibration::detail::requireDistinctMasses(kPrefix, static_cast<int>(id), ref, terms);
  calibration::detail::requireWellConditioned(kPrefix, static_cast<int>(id), x, terms);
  if (terms.count() >= 2 && !terms.robust) {
    // The check evaluates the polynomial in x, so C1 is turned back into the slope: 2.5e11 gives
    // sqrt(4) = 2. The weights are all 1 because no routine in the switch is given weights.
    calibration::detail::requireFitsCalibrants(kPrefix, static_cast<int>(id), x, raw, std::vector<double>(n, 1.0),
                                               terms.polynomial, {c0, std::sqrt(1e12 / constantC1), c2, 0.0},
                                               calibration::detail::ResidualScale::flightTime);
  }
  return createCalibrationConstantsFunctionalTOF1(c0, constantC1, c2, static_cast<int>(id));
}

ICalibrationTransformatorPtr CalibratorTOF::Recalibrate(ICalibrationTransformator const& transformation,
                                                        std::vector<double> const& referenceMasses,
                                                        std::vector<double> const& rawValues, ICalibrationMode::ModeId mode) const {
  auto const functional = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(transformation.GetFunctionalConstants());
  if (!functional) QARN_THROW(std::runtime_error("Expected TOF1 functional constants."));

  // Here c1 holds the slope itself from the start.
  double c0 = functional->GetA0();
  double c1 = std::sqrt(1e12 / functional->GetC1());
  double c2 = functional->GetA2();
  std::vector<double> const x0 = calibration::detail::sqrtVector(referenceMasses, 0.0);

  switch (mode) {
    case Mode::ID_MODE_C1:
      CalibrateLinearC1(c0, c1, c2, x0, rawValues);
      break;
    case Mode::ID_MODE_LINEAR:
      // In this method ID_MODE_LINEAR has a routine of its own, while the full fit treats it like
      // ID_MODE_LINEAR_C0C1. The 0.0 stands where the TOF2 calibrator passes c3, a term this model
      // lacks.
      CalibrateLinear(c0, c1, c2, 0.0, x0, rawValues, 2);
      break;
    case Mode::ID_MODE_QUADRATIC_C1:
      CalibrateQuadraticC1(c0, c1, c2, x0, rawValues);
      break;
    case Mode::ID_MODE_LINEAR_C0C1:
      CalibrateLinearC0C1(c0, c1, c2, x0, rawValues);
      break;
    case Mode::ID_MODE_C0_TIMESHIFT:
      CalibrateC0Timeshift(c0, referenceMasses, rawValues, transformation);
      break;
    case Mode::ID_MODE_C1_TIMERATIO:
      // The time-ratio routine starts from the squared slope, as it does in the full fit, so the
      // square root taken above is dropped: for C1 = 2.5e11 it gets 4, not 2.
      c1 = 1e12 / functional->GetC1();
      CalibrateC1Timeratio(c1, referenceMasses, rawValues, transformation);
      break;
    default:
      QARN_THROW(std::runtime_error("Recalibration mode not supported."));
  }

  // No comparison with a fallback is needed here: c1 was a slope from the start, so a mode that
  // leaves it alone gets its old C1 back, apart from rounding.
  double const constantC1 = detail::c1FromSlope(c1);
  // The constants are written after the fit and the slope check have succeeded, so an exception
  // from either leaves them as they were. The monotonicity check below runs after the writes, and
  // any other holder of this object sees the new values.
  functional->SetA0(c0);
  functional->SetC1(constantC1);
  functional->SetA2(c2);
  ICalibrationTransformatorPtr const refitted(createTransformatorTof(functional, transformation.GetPhysicalConstants()).release());
  return returnTrafoIfMonotonic(refitted, referenceMasses);
}

std::size_t CalibratorTOF::getMinNumCalibrantsForFullRecal(ICalibrationMode::ModeId mode) const {
  switch (mode) {
    case Mode::ID_MODE_C1:
      // No calibrant count can exceed this value, so a caller comparing its count with it stays
      // below the minimum in practice. Recalibrate accepts more modes than this switch: the
      // linear, time-shift and time-ratio modes throw here.
      return std::numeric_limits<std::size_t>::max();
    case Mode::ID_MODE_QUADRATIC_C1:
      return 3;
    case Mode::ID_MODE_LINEAR_C0C1:
      return 2;
    default:
      QARN_THROW(std::runtime_error("Recalibration mode not supported."));
  }
}

}  // namespace qarn::calibration::Calibration
