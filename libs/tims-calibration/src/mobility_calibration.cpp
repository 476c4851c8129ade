/*
 * Fits the mobility model to calibrants in layers. The innermost function fits a straight line
 * through reciprocals of voltage and 1/K0, the next derives the voltage range in which the model
 * is used, and the outer ones turn scan numbers into voltage magnitudes first and wrap the result
 * in a new transformation. Input checks sit in the innermost fit, so each entry point passes
 * through them.
 */
#include <tims-calibration/mobility_calibration.hpp>

#include <tims-calibration/transformators.hpp>

#include <stats-models/poly_fit_advanced.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <stdexcept>

namespace qarn::calibration::tims {

namespace {

// The logger is looked up once, at the first call, and shared by all fits; initialisation of a
// function-local static is thread-safe.
logging::Logger& calibrationLog() {
  static logging::Logger log = logging::Logger::getLogger("qarn.calibration.tims");
  return log;
}

void trace(char const* text) { logging::LoggerStream(calibrationLog(), logging::Level::TRACE) << text; }

void traceValues(char const* label, std::vector<double> const& values) {
  logging::LoggerStream s(calibrationLog(), logging::Level::TRACE);
  // Leaves before any number is formatted, so long calibrant lists cost little when TRACE is off.
  if (!s.enabled()) return;
  // 17 significant digits let a logged double be read back exactly, so a fit can be repeated from
  // the log.
  s.stream() << label << std::setprecision(17);
  for (std::size_t i = 0; i < values.size(); ++i) s.stream() << (i ? ", " : "") << values[i];
}

}  // namespace

std::tuple<double, double> calibrateVoltageBasedLinear(std::vector<double> const& exactOneOverK0,
                                                       std::vector<double> const& voltages) {
  trace("calibrateVoltageBasedLinear(OOK0,V)");
  traceValues(" 1/K0 = ", exactOneOverK0);
  traceValues(" V = ", voltages);
  if (exactOneOverK0.size() < 2) {
    QARN_THROW(std::invalid_argument("exact_one_over_k0_values must have at least 2 values"));
  }
  if (voltages.size() < 2) QARN_THROW(std::invalid_argument("measured_peak_voltages must have at least 2 values"));
  if (exactOneOverK0.size() != voltages.size()) {
    QARN_THROW(std::invalid_argument("exact_one_over_k0_values and measured_peak_voltages must have the same size"));
  }

  std::vector<double> x;
  x.reserve(voltages.size());
  for (double v : voltages) {
    if (v < 0) QARN_THROW(std::invalid_argument("voltages must be positive"));
    // In 1 / voltage the model is a straight line, so an ordinary degree-1 fit suffices. The
    // residuals minimised are therefore those of K0, not of 1/K0.
    x.push_back(1.0 / v);
  }
  std::vector<double> y;
  y.reserve(exactOneOverK0.size());
  for (double k : exactOneOverK0) {
    if (k <= 0) QARN_THROW(std::invalid_argument("All reference values must be positive."));
    y.push_back(1.0 / k);
  }

  std::vector<double> c;
  try {
    math::PolyFitAdvanced fit;
    fit.Set_Data(x, y, 1);
    fit.EvalCoefficients();
    fit.Get_Coefficients(c);
  } catch (std::runtime_error const& e) {
    // Only a std::runtime_error of the fitter is reported as bad calibrant data; other exception
    // types leave unchanged.
    QARN_THROW(WeirdInputData(std::string("Fit fails for the given data, ") + e.what()));
  }
  double const c0 = c.at(0);
  double const c1 = c.at(1);
  // A zero or NaN voltage or reference, or sums beyond the double range, leave the fitter with
  // NaN coefficients that it reports as a success; they are no fit.
  if (!std::isfinite(c0) || !std::isfinite(c1)) {
    QARN_THROW(WeirdInputData("Fit fails for the given data, the coefficients are not finite."));
  }
  // A positive c1 makes 1/K0 rise with the voltage magnitude; `setCoefficients` refuses anything
  // else.
  if (c1 <= 0.0) QARN_THROW(WeirdInputData("Fit resulted in c1 <= 0.0."));
  logging::LoggerStream(calibrationLog(), logging::Level::TRACE) << " c0 = " << c0 << "; c1 = " << c1;
  return {c0, c1};
}

std::vector<double> calibrateVoltageBasedLinearWithBoundaries(std::vector<double> const& exactOneOverK0,
                                                              std::vector<double> const& voltages) {
  trace("calibrateVoltageBasedLinearWithBoundaries(OOK0,V)");
  auto const [c0, c1] = calibrateVoltageBasedLinear(exactOneOverK0, voltages);
  // The fit above has already rejected lists with fewer than two values, so both iterators point
  // at an element. The reciprocal swaps the order: the smallest 1/K0 is the largest K0.
  auto const [smallest, largest] = std::minmax_element(exactOneOverK0.begin(), exactOneOverK0.end());
  double const kMax = 1.0 / *smallest;
  double const kMin = 1.0 / *largest;
  // K0 = c0 + c1 / x takes the values (c0, infinity) on positive x; every calibrant must lie there.
  if (c0 >= kMin) QARN_THROW(WeirdInputData("The calibrant K0 values are outside the image of the fit function."));
  // vmin: where the model reaches ten times the largest calibrant K0.
  double const vmin = c1 / (10 * kMax - c0);
  // vmax: where it falls to a tenth of the smallest calibrant K0, or, when c0 lies above that,
  // halfway between c0 and the smallest calibrant K0.
  double const vmax = c0 < kMin / 10 ? c1 / (kMin / 10 - c0) : c1 / ((kMin - c0) * 0.5);
  logging::LoggerStream(calibrationLog(), logging::Level::TRACE) << " vmin = " << vmin << ", vmax = " << vmax;
  // With c1 = 100, kMax = 1.25 and kMin = 1, c0 = 0 gives vmin = 100 / 12.5 = 8 and vmax = 100 /
  // 0.1 = 1000. With c0 = 0.2 the second case applies: vmax = 100 / 0.4 = 250, where K0 is 0.6.
  // For negative c0, vmax stays below the pole at -c1 / c0, as `setCoefficients` demands.
  return {c0, c1, vmin, vmax};
}

std::unique_ptr<ILinearVoltageRampBasedTransformator> calibrateVoltageBasedLinear(
    LinearVoltageRamp const& ramp, double transitTime, std::vector<double> const& exactOneOverK0,
    std::vector<double> const& scanNumbers) {
  trace("calibrateVoltageBasedLinear(VR,TT,OOK0,SN)");
  double const polarity = ramp.isNegativeMode() ? -1.0 : 1.0;
  std::vector<double> magnitudes;
  magnitudes.reserve(scanNumbers.size());
  // The transit time is subtracted just as the finished transformation does it, otherwise the fit
  // would be shifted against later conversions. The line is not clipped at the ramp ends: on a
  // ramp from 240 to 40 V over 100 scans, scan 130 with transit time 0 gives -20, which the fit
  // rejects.
  for (double s : scanNumbers) magnitudes.push_back(polarity * ramp.scanNumToVoltageNonClipped(s - transitTime));
  return makeLvrTransformator(ramp, transitTime, calibrateVoltageBasedLinearWithBoundaries(exactOneOverK0, magnitudes));
}

std::unique_ptr<ILinearVoltageRampBasedTransformator> calibrateVoltageBasedLinear(
    ITransformator const& oldTransformator, std::vector<double> const& exactOneOverK0,
    std::vector<double> const& scanNumbers) {
  trace("calibrateVoltageBasedLinear(old_trafo,OOK0,V)");
  auto const& old = asLinearVoltageRampBased(oldTransformator);
  // Ramp and transit time are read from the old object, which stays unchanged; the result is a
  // separate object.
  return calibrateVoltageBasedLinear(old.getVoltageRamp(), old.getTransitTime(), exactOneOverK0, scanNumbers);
}

}  // namespace qarn::calibration::tims
