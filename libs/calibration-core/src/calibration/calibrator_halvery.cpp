/*
 * Turns pairs of raw value and reference m/z into an ion-trap model. Calibrate first fits the
 * functional coefficients, then takes the physical constants from the same data record, and joins
 * the two in a transformator. The mode decides between a line and a parabola. No state is held
 * between calls, so everything a fit depends on arrives in its arguments.
 */
#include "calibration/calibrator_halvery.hpp"

#include "calibration/calibrator_tof_common.hpp"
#include "calibration/linear_fit_checks.hpp"

#include <calibration-core/factories/halvery_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <stats-models/regression/linear.hpp>
#include <stats-models/regression/quadratic.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

namespace qarn::calibration::Calibration {

namespace {
std::string const kPrefix = "qarn::calibration::Calibration::CalibratorHalvery::ComputeFunctionalCoefficients:";
}

ICalibrationTransformatorPtr CalibratorHalvery::Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const& mode) const {
  // The fit runs first, so a bad mode or an ill-defined fit is reported before physical constants
  // of the wrong type.
  ICalibrationConstantsFunctionalPtr const functional = ComputeFunctionalCoefficients(data, mode);
  ICalibrationConstantsPhysicalPtr const physical = ExtractPhysicalCoefficients(data);
  return ICalibrationTransformatorPtr(createTransformator(functional, physical).release());
}

ICalibrationConstantsPhysicalPtr CalibratorHalvery::ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const {
  if (!data) QARN_THROW(std::invalid_argument("Expected calibration data."));
  // The cast gives null both for missing constants and for constants of another kind, so the one
  // test below covers both.
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalHalvery>(data->GetPhysicalConstants());
  if (!physical) {
    QARN_THROW(std::runtime_error(
        "CalibratorHalvery::ExtractPhysicalCoefficients: inputData->GetPhysicalConstants() is not of type "
        "ICalibrationConstantsPhysicalHalvery."));
  }
  return physical;
}

ICalibrationConstantsFunctionalPtr CalibratorHalvery::ComputeFunctionalCoefficients(ICalibrationDataPtr const& data,
                                                                                    ICalibrationModePtr const& mode) const {
  if (!data) QARN_THROW(std::invalid_argument("Expected calibration data."));
  ICalibrationMode const& m = detail::requireMode(mode);
  std::vector<double> const x = data->GetRawValues();
  std::vector<double> const y = data->GetReferenceMZ();
  detail::checkLinearFitCounts(kPrefix, y.size(), x.size(), m);

  ICalibrationMode::ModeId const id = m.GetModeID();
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;
  switch (id) {
    case ICalibrationMode::ID_MODE_LINEAR:
      // The mode table asks for only one point in this mode, so the count check above does not
      // guarantee the two points a line needs.
      if (x.size() < 2) {
        QARN_THROW(std::runtime_error(kPrefix + " called with less than two data points in calibration mode ID_MODE_LINEAR. Not supported."));
      }
      if (x.size() == 2) {
        // Raw values 100 and 200 with masses 500 and 700 give c1 = -200 / -100 = 2 and c0 = 500 -
        // 100 * 2 = 300. Equal raw values divide by zero; the result is infinite or NaN and is
        // refused by the finiteness test after the switch.
        c1 = (y[0] - y[1]) / (x[0] - x[1]);
        c0 = y[0] - x[0] * c1;
      } else if (!math::linearRegression(x, y, c0, c1)) {
        detail::throwIllDefined(kPrefix, "the raw values do not define a line (fewer than two different values)");
      }
      break;
    case ICalibrationMode::ID_MODE_QUADRATIC_C1C2C0:
      try {
        math::quadraticRegression(x, y, c0, c1, c2);
      } catch (std::exception const& e) {
        // Zero constants would make a model that maps every raw value to one mass.
        detail::throwIllDefined(kPrefix, std::string("quadratic regression failed: ") + e.what());
      }
      // Drops a curvature that is negligible beside the slope: c1 = 0.5 sets the limit at 5e-10,
      // so c2 = 3e-10 becomes 0. c0 and c1 stay as the parabola fit left them. A NaN c2 fails this
      // comparison and reaches the finiteness test unchanged.
      if (std::fabs(c2) <= 1e-9 * c1) c2 = 0.0;
      break;
    default:
      QARN_THROW(std::runtime_error(kPrefix + " Invalid calibration mode (not ID_MODE_LINEAR or ID_MODE_QUADRATIC_C1C2C0)"));
  }
  if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(c2)) {
    detail::throwIllDefined(kPrefix, "the coefficients are not finite");
  }
  // The mode id travels with the coefficients, so the constants record which kind of fit made
  // them.
  return createCalibrationConstantsFunctionalHalvery(c0, c1, c2, static_cast<int>(id));
}

}  // namespace qarn::calibration::Calibration
