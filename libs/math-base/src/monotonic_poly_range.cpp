#include <math-base/monotonic_poly_range.hpp>

#include <math-base/polynomial_roots.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qarn::math {

namespace {

// A root is taken as real when its imaginary part is below this fraction of max(|root|, largest
// root magnitude). Multiple roots come out of the eigenvalue routine split into complex pairs
// with imaginary parts of about sqrt(machine epsilon) relative to their size; treating a
// genuinely complex root with a tiny imaginary part as real only narrows the range.
constexpr double kRealRootTolerance = 1e-6;

void logCoefficients(logging::Logger& log, char const* label, std::vector<double> const& c) {
  if (!log.isEnabled(logging::Level::TRACE)) return;
  logging::LoggerStream s(log, logging::Level::TRACE);
  s << label;
  for (std::size_t i = 0; i < c.size(); ++i) {
    s << c[i];
    if (i + 1 < c.size()) s << ' ';
  }
}

}  // namespace

std::pair<double, double> monotonicPolyRange(vigra::Polynomial<double> const& polynomial, double x0) {
  logging::Logger log = logging::Logger::getLogger("qarn.math.monotonicPolyRange");
  unsigned const order = polynomial.order();
  std::vector<double> c(order + 1);
  for (unsigned i = 0; i <= order; ++i) c[i] = polynomial[i];
  logCoefficients(log, "f(x) poly: ", c);

  std::vector<double> d;
  if (order == 0) {
    d.push_back(0.0);
  } else {
    for (unsigned i = 1; i <= order; ++i) d.push_back(i * c[i]);
  }
  logCoefficients(log, "f'(x) poly: ", d);

  double slope = 0;
  for (std::size_t i = d.size(); i-- > 0;) slope = slope * x0 + d[i];
  if (!(slope > 0)) QARN_THROW(std::runtime_error("Polynomial not strictly monotonously increasing at x0."));

  std::size_t m = d.size() - 1;
  while (m > 0 && d[m] == 0.0) --m;

  std::vector<double> real;
  if (m >= 1) {
    std::vector<std::complex<double>> roots;
    polynomialRoots(m + 1, d.data(), roots);
    double largest = 0;
    for (auto const& r : roots) largest = std::max(largest, std::abs(r));
    for (auto const& r : roots) {
      if (std::fabs(r.imag()) <= kRealRootTolerance * std::max(std::abs(r), largest)) real.push_back(r.real());
    }
  }
  if (log.isEnabled(logging::Level::TRACE)) {
    logging::LoggerStream s(log, logging::Level::TRACE);
    s << "Real roots: ";
    for (double r : real) s << r << ' ';
  }

  double const inf = std::numeric_limits<double>::infinity();
  std::pair<double, double> range{-inf, inf};
  std::sort(real.begin(), real.end());
  for (double r : real) {
    if (r > x0) {
      range.second = r;
      break;
    }
  }
  for (auto it = real.rbegin(); it != real.rend(); ++it) {
    if (*it < x0) {
      range.first = *it;
      break;
    }
  }
  return range;
}

}  // namespace qarn::math
