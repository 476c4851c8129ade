/*
 * Works out the mass range over which a calibration can be used. monotonicPolyShiftedSqrtRange
 * turns the monotonic range of a polynomial in sqrt(mass + dm) into masses, and fixRangeRoundtrip
 * pulls the ends of a range inward until converting them to raw and back no longer throws.
 */
#include <calibration-core/utilities/monotonic_range.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <math-base/monotonic_poly_range.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qarn::calibration {

std::pair<double, double> monotonicPolyShiftedSqrtRange(vigra::Polynomial<double> const& polynomial, double m0, double dm) {
  double const s = m0 + dm;
  if (s < 0) QARN_THROW(std::runtime_error("Mass->time mapping not defined for specified value of 'm0'"));
  std::pair<double, double> const x = math::monotonicPolyRange(polynomial, std::sqrt(s));

  logging::Logger log = logging::Logger::getLogger("qarn.calibration_core.monotonicPolySqrtRange");
  logging::LoggerStream(log, logging::Level::TRACE) << "Calculated monotonic x range is: [" << x.first << "," << x.second << "]";
  // Squaring undoes the root, and a root cannot be negative, so a negative lower end counts as 0.
  // With dm = 1, the x range [-2, 3] becomes the masses [-1, 8].
  double const low = x.first < 0 ? 0.0 - dm : x.first * x.first - dm;  // 0 - dm: no "-0" for dm = 0
  double const high = x.second * x.second - dm;
  logging::LoggerStream(log, logging::Level::TRACE) << "Calculated monotonic mass range is: [" << low << "," << high << "]";
  return {low, high};
}

namespace {

// Surviving means only that neither conversion throws; the mass that comes back is not compared.
bool survivesRoundTrip(ICalibrationTransformator const& transformator, double mass) {
  try {
    transformator.RawToMass(transformator.MassToRaw(mass));
    return true;
  } catch (...) {
    return false;
  }
}

// Adding a step to an infinity would leave it unchanged, so the search starts from the largest
// finite double instead.
double finite(double value) {
  if (std::isinf(value)) return std::copysign(std::numeric_limits<double>::max(), value);
  return value;
}

// Fixed at 0.1 up to a magnitude of 10000 and relative beyond, as a fixed step would be lost to
// rounding in huge values.
double step(double value) { return std::max(0.1, 1e-5 * std::fabs(value)); }

}  // namespace

std::pair<double, double> fixRangeRoundtrip(ICalibrationTransformator const& transformator, std::pair<double, double> range) {
  double low = range.first;
  double high = range.second;
  if (low == high || std::isnan(low) || std::isnan(high)) return range;

  if (!survivesRoundTrip(transformator, low)) {
    low = finite(low);
    while (!survivesRoundTrip(transformator, low)) {
      // If conversion starts to work at 0.25, a low end of 0 moves through 0.1 and 0.2 and stops
      // at about 0.3.
      low += step(low);
      if (low > high) {
        low = high;
        break;
      }
    }
  }
  if (!survivesRoundTrip(transformator, high)) {
    high = finite(high);
    while (high != low && !survivesRoundTrip(transformator, high)) {
      high -= step(high);
      if (high <= low) {
        high = low;
        break;
      }
    }
  }
  return {low, high};
}

}  // namespace qarn::calibration
