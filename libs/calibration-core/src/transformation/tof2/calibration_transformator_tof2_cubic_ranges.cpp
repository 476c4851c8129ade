// The mass ranges of the cubic second-generation time-of-flight model: where the flight-time
// polynomial increases, and where the fast raw-to-mass conversion meets a round-trip error bound.

#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>

#include <calibration-core/utilities/monotonic_range.hpp>
#include <calibration-core/utilities/polynomial_real_roots.hpp>

#include <math-base/find_zero_in_range.hpp>

#include <qarn/diag/throw.hpp>

#include <vigra/polynomial.hxx>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qarn::calibration::Transformation {

namespace {

using logging::Level;
using logging::LoggerStream;

/// Round-trip error minus the acceptable error, positive where the round trip is worse than
/// acceptable. A round trip without a result (NaN) is infinitely bad: with the plain difference
/// such a mass would pass every "> 0" test and count as usable.
class ErrorFunctor {
public:
  ErrorFunctor(ICalibrationTransformator const& transformator, double acceptableError)
      : transformator_(&transformator), acceptableError_(acceptableError) {}

  double operator()(double mass) const {
    double const error = std::fabs(transformator_->RawToMass(transformator_->MassToRaw(mass)) - mass) - acceptableError_;
    return std::isnan(error) ? std::numeric_limits<double>::infinity() : error;
  }

private:
  ICalibrationTransformator const* transformator_;
  double acceptableError_;
};

std::string pairToString(std::pair<double, double> const& range) {
  std::ostringstream os;
  os << "[ " << range.first << " / " << range.second << " ]";
  return os.str();
}

vigra::Polynomial<double> polynomialOf(std::vector<double> const& coefficients) {
  vigra::Polynomial<double> polynomial(static_cast<unsigned>(coefficients.size() - 1));
  for (std::size_t i = 0; i < coefficients.size(); ++i) polynomial[static_cast<unsigned>(i)] = coefficients[i];
  return polynomial;
}

/// The end of a usable range restricted to where the round-trip error reaches the acceptable error,
/// searched between the mass inside (error <= 0) and the end (error > 0) by findZeroInRange.
///
/// An end without a finite error (a round trip without a result, as where the flight time
/// overflows near the largest double) lies far beyond any usable mass, and the root finder cannot
/// narrow a bracket up to 1e308 within its 1000 evaluations. Such an end is first moved toward the
/// mass inside by halving its distance until the error there is acceptable; the root finder then
/// searches between that point and the last one before it, a bracket of the size of its distance
/// from the mass inside. An end with a finite error is searched from the mass inside directly.
///
/// The bracket keeps its orientation (a lower end is the left end, an upper end the right one), so
/// an end on the wrong side of the mass inside fails in findZeroInRange ("b <= a").
double restrictEnd(ErrorFunctor const& error, double inside, double end, bool lowerEnd, unsigned maxEvaluations) {
  double bad = end;
  double good = inside;
  if (!std::isfinite(error(end))) {
    for (;;) {
      double const next = inside + (bad - inside) * 0.5;
      if (next == bad || next == inside) break;
      if (error(next) > 0) {
        bad = next;
      } else {
        good = next;
        break;
      }
    }
  }
  if (lowerEnd) return math::findZeroInRange<double>(bad, good, error, 0.0, maxEvaluations, nullptr);
  return math::findZeroInRange<double>(good, bad, error, 0.0, maxEvaluations, nullptr);
}

constexpr double kLargestDouble = std::numeric_limits<double>::max();
constexpr unsigned kRootFinderEvaluations = 1000;
constexpr double kVigraPrecision = 1e-14;  // VIGRA's default polynomial precision

}  // namespace

std::pair<double, double> CalibrationTransformatorTOF2Cubic::monotonicMassRange(double massInside) const {
  auto const& k = tof2Constants();
  auto const cubic = polynomialOf({k.GetC0(), std::sqrt(1e12 / k.GetC1()), k.GetC2(), k.GetC3()});
  return monotonicPolyShiftedSqrtRange(cubic, massInside, k.GetDM());
}

double CalibrationTransformatorTOF2Cubic::quadraticMassToRaw(double mass) const {
  auto const& k = tof2Constants();
  double const x = std::sqrt(mass + k.GetDM());
  return (k.GetC2() * x + std::sqrt(1e12 / k.GetC1())) * x + k.GetC0();
}

std::string CalibrationTransformatorTOF2Cubic::getHighAccuracyString() const {
  auto const& k = tof2Constants();
  std::ostringstream os;
  os << std::setprecision(20) << k.GetC0() << ' ' << k.GetC1() << ' ' << k.GetC2() << ' ' << k.GetC3() << ' ' << k.GetDM();
  return os.str();
}

std::pair<double, double> CalibrationTransformatorTOF2Cubic::getUsableMonotonicMassRange(double massInside) const {
  LoggerStream(log_, Level::TRACE) << "getUsableMonotonicMassRange(" << massInside << ")";
  auto const& k = tof2Constants();
  auto const quadratic = polynomialOf({k.GetC0(), std::sqrt(1e12 / k.GetC1()), k.GetC2()});
  std::pair<double, double> const approx = monotonicPolyShiftedSqrtRange(quadratic, massInside, k.GetDM());
  LoggerStream(log_, Level::TRACE) << "monotonic range approx = " << pairToString(approx);
  std::pair<double, double> const cubic = monotonicMassRange(massInside);

  double const lower = cubic.first > approx.first ? cubic.first : approx.first;
  double upper = cubic.second < approx.second ? cubic.second : approx.second;
  LoggerStream(log_, Level::TRACE) << "       monotonic range = " << pairToString({lower, upper});
  if (lower > upper) upper = lower;
  return {lower, upper};
}

std::pair<double, double> CalibrationTransformatorTOF2Cubic::getUsableMonotonicTimeRange(std::pair<double, double> const& massRange) const {
  LoggerStream(log_, Level::TRACE) << "getUsableMonotonicTimeRange(" << massRange.first << ", " << massRange.second << ")";
  std::pair<double, double> const approx{quadraticMassToRaw(massRange.first), quadraticMassToRaw(massRange.second)};
  LoggerStream(log_, Level::TRACE) << "     time range approx = " << pairToString(approx);
  std::pair<double, double> const exact{MassToRaw(massRange.first), MassToRaw(massRange.second)};
  LoggerStream(log_, Level::TRACE) << "      time range exact = " << pairToString(exact);
  std::pair<double, double> const usable{exact.first > approx.first ? exact.first : approx.first,
                                         exact.second < approx.second ? exact.second : approx.second};
  LoggerStream(log_, Level::TRACE) << "     usable time range = " << pairToString(usable);
  return usable;
}

double CalibrationTransformatorTOF2Cubic::exactRawToMass(double raw, double massLow, double massHigh) const {
  auto const& k = tof2Constants();
  std::vector<double> coefficients{k.GetC0() - raw, std::sqrt(1e12 / k.GetC1()), k.GetC2(), k.GetC3()};
  while (coefficients.size() > 1 && coefficients.back() == 0.0) coefficients.pop_back();
  if (coefficients.size() < 3) QARN_THROW(std::runtime_error("Failed to determine roots of polynomial: order < 2."));

  std::vector<double> roots;
  if (!calibration::detail::polynomialRealRoots(coefficients, kVigraPrecision, roots)) {
    QARN_THROW(std::runtime_error("Failed to determine roots of polynomial. Vigra returned error."));
  }
  std::sort(roots.begin(), roots.end());
  double const dm = k.GetDM();
  for (double x : roots) {
    if (x < 0) continue;
    double const mass = x * x - dm;
    if (massLow <= mass && mass <= massHigh) return mass;
  }

  // No root inside the limits (rounding put it just outside): take the limit nearer by flight time.
  if (log_.isEnabled(Level::TRACE)) {
    std::ostringstream os;
    os << std::setprecision(16);
    for (double x : roots) os << x << ' ';
    LoggerStream(log_, Level::TRACE) << "Round-off handling; roots = " << os.str();
  }
  double const rawLow = MassToRaw(massLow);
  double const rawHigh = MassToRaw(massHigh);
  LoggerStream(log_, Level::TRACE) << std::setprecision(20) << "- time = " << raw << ", " << rawLow << ", " << rawHigh;
  double const mid = (rawLow + rawHigh) * 0.5;
  LoggerStream(log_, Level::TRACE) << "- choosing " << (mid > raw ? "lower" : "upper") << " boundary.";
  return mid > raw ? massLow : massHigh;
}

std::pair<double, double> CalibrationTransformatorTOF2Cubic::usableMassRange(double massInside, double acceptableError) const {
  if (log_.isEnabled(Level::TRACE)) {
    LoggerStream(log_, Level::TRACE) << "usableMassRange() for " << getHighAccuracyString() << ", mass_inside = " << massInside
                                     << ", acceptable_error = " << acceptableError;
  }
  std::pair<double, double> const massRange = getUsableMonotonicMassRange(massInside);
  if (massRange.first == massRange.second) return massRange;

  std::pair<double, double> const timeRange = getUsableMonotonicTimeRange(massRange);
  if (timeRange.first >= timeRange.second) {
    LoggerStream(log_, Level::WARN) << "Usable time ranges don't overlap. Bad quadratic approximation.";
    return {0.0, 0.0};
  }

  double lower = exactRawToMass(timeRange.first, massRange.first, massRange.second);
  double upper = std::fabs(timeRange.second) > kLargestDouble ? kLargestDouble
                                                               : exactRawToMass(timeRange.second, massRange.first, massRange.second);
  LoggerStream(log_, Level::TRACE) << pairToString({lower, upper});

  double const middle = (lower + upper) * 0.5;
  lower = lower + 1.0;
  upper = upper - 1.0;
  if (lower >= upper) lower = upper = middle;
  if (lower == upper || acceptableError == 0) return {lower, upper};

  ErrorFunctor const error(*this, acceptableError);
  if (error(massInside) > 0) {
    QARN_THROW(std::runtime_error("usableMassRange(): round-trip error at specified mass inside range already too large"));
  }
  if (error(lower) > 0) {
    LoggerStream(log_, Level::TRACE) << "need to restrict left-hand end of allowed range";
    lower = restrictEnd(error, massInside, lower, true, kRootFinderEvaluations);
  }
  if (error(upper) > 0) {
    LoggerStream(log_, Level::TRACE) << "need to restrict right-hand end of allowed range";
    upper = restrictEnd(error, massInside, upper, false, kRootFinderEvaluations);
  }
  LoggerStream(log_, Level::TRACE) << "Restricted round-trip error => " << pairToString({lower, upper});
  return {lower, upper};
}

}  // namespace qarn::calibration::Transformation
