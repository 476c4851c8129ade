/*
 * Fits a mass that is linear in the raw value, either as a proportional factor from one calibrant
 * or as a line with an offset. Calibrate gets the coefficients from ComputeFunctionalCoefficients
 * and combines them with the physical constants of the data record. A line is accepted in stages:
 * the reference masses must span enough, the coefficients must be finite, and then the determinacy
 * and calibrant checks must pass. Refusals leave as exceptions, so no partly valid constants are
 * returned.
 */
#include "calibration/calibrator_linear.hpp"

#include "calibration/calibrator_tof_common.hpp"
#include "calibration/fit_determinacy.hpp"
#include "calibration/linear_fit_checks.hpp"
#include "calibration/reference_span.hpp"

#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <stats-models/regression/linear.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::calibration::Calibration {

namespace {
std::string const kPrefix = "qarn::calibration::Calibration::CalibratorLinear::ComputeFunctionalCoefficients:";
}  // namespace

ICalibrationTransformatorPtr CalibratorLinear::Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const {
  // This call must stay first: it refuses a null data pointer, which the next line dereferences
  // without a test of its own.
  auto const functional = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalLinear>(ComputeFunctionalCoefficients(data, mode));
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalLinear>(data->GetPhysicalConstants());
  return ICalibrationTransformatorPtr(createTransformator(functional, physical).release());
}

ICalibrationConstantsPhysicalPtr CalibratorLinear::ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const {
  if (!data) QARN_THROW(std::invalid_argument("Expected calibration data."));
  return data->GetPhysicalConstants();
}

ICalibrationConstantsFunctionalPtr CalibratorLinear::ComputeFunctionalCoefficients(ICalibrationDataPtr const& data,
                                                                                   ICalibrationModePtr const& mode) const {
  if (!data) QARN_THROW(std::invalid_argument("Expected calibration data."));
  ICalibrationMode const& m = detail::requireMode(mode);
  std::vector<double> const x = data->GetRawValues();
  std::vector<double> const y = data->GetReferenceMZ();
  detail::checkLinearFitCounts(kPrefix, y.size(), x.size(), m);

  ICalibrationMode::ModeId const id = m.GetModeID();
  double c0 = 0.0, c1 = 0.0;
  switch (id) {
    case ICalibrationMode::ID_MODE_C1:
      // Exactly one calibrant is accepted, because the factor is a plain quotient and not a fit
      // over several points.
      if (x.size() != 1) {
        QARN_THROW(std::runtime_error(kPrefix + " called with more than one data point in calibration mode ID_MODE_C1. Not supported."));
      }
      // c0 keeps its initial 0, so the line runs through the origin: raw value 200 with mass 500
      // gives c1 = 2.5. A raw value of 0 gives an infinite or NaN factor, which the finiteness
      // test refuses.
      c1 = y[0] / x[0];
      break;
    case ICalibrationMode::ID_MODE_LINEAR:
      // A single point skips this test and goes on to the regression branch, where a false return
      // becomes the ill-defined error.
      if (x.size() >= 2 && !calibration::detail::referenceMassesSpan(y)) {
        detail::throwIllDefined(kPrefix, "the reference masses do not span enough to determine a line");
      }
      if (x.size() == 2) {
        // Raw values 100 and 200 with masses 500 and 700 give c1 = 200 / 100 = 2 and c0 = (70000 -
        // 100000) / -100 = 300. Equal raw values divide by zero here and are caught after the
        // switch.
        c1 = (y[1] - y[0]) / (x[1] - x[0]);
        c0 = (y[1] * x[0] - y[0] * x[1]) / (x[0] - x[1]);
      } else if (!math::centredLinearRegression(x, y, c0, c1)) {
        // Zero constants would make a model that maps every raw value to one mass.
        detail::throwIllDefined(kPrefix, "the raw values do not define a line (fewer than two different values)");
      }
      break;
    default:
      QARN_THROW(std::runtime_error(kPrefix + " Invalid calibration mode (not ID_MODE_C1 or ID_MODE_LINEAR)"));
  }
  // Has to come before the checks below, which work with these coefficients.
  if (!std::isfinite(c0) || !std::isfinite(c1)) detail::throwIllDefined(kPrefix, "the coefficients are not finite");
  // The one-point mode is left out, since spread and residuals say nothing about a factor taken
  // from a single calibrant.
  if (id == ICalibrationMode::ID_MODE_LINEAR && x.size() >= 2) {
    // A line needs two reference masses that differ beyond the calibrants' tolerance and raw values
    // that spread enough to fix its slope; otherwise the slope follows the noise of the calibrants.
    calibration::detail::FittedTerms const line{3u, false, false};
    // Looks at the masses alone, while the next check looks at the raw values alone; a line needs
    // spread on both axes.
    calibration::detail::requireDistinctMasses(kPrefix, static_cast<int>(id), y, line, calibration::detail::Refusal::illDefined);
    calibration::detail::requireWellConditioned(kPrefix, static_cast<int>(id), x, line, calibration::detail::Refusal::illDefined);
    // Tests the finished line against its own calibrants, with a weight of 1 for each and zeros
    // for the two coefficients a line does not have. Two points lie on their line up to rounding,
    // so this matters chiefly from three calibrants on.
    calibration::detail::requireFitsCalibrants(kPrefix, static_cast<int>(id), x, y, std::vector<double>(x.size(), 1.0), 3u,
                                               {c0, c1, 0.0, 0.0}, calibration::detail::ResidualScale::mass,
                                               calibration::detail::Refusal::illDefined);
  }
  return createCalibrationConstantsFunctionalLinear(c0, c1, static_cast<int>(id));
}

}  // namespace qarn::calibration::Calibration
