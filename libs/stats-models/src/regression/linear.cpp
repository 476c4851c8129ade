/*
 * Two least-squares fits of the line y = c0 + c1 * x that share one contract. Unequal lengths
 * throw before the outputs are touched; an undefined line sets both to 0.0, logs a warning and
 * returns false. The first solves the normal equations from raw sums, the second works with
 * distances from the means.
 */
#include <stats-models/regression/linear.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <stdexcept>

namespace qarn::math {

bool linearRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1) {
  if (x.size() != y.size()) QARN_THROW(std::runtime_error("linearRegression: x.size() != y.size()"));

  double const n = static_cast<double>(x.size());
  double sx = 0.0;
  double sy = 0.0;
  double sxx = 0.0;
  double sxy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  double const d = n * sxx - sx * sx;
  // D is 0 exactly when all x are equal; rounding can leave a tiny D then (x = 0.01, say), which
  // would pass for a line through the points. So the x values themselves are compared as well.
  bool allEqual = true;
  for (double const v : x) allEqual = allEqual && v == x.front();
  if (x.empty() || allEqual || d == 0.0) {
    static logging::Logger log = logging::Logger::getLogger("qarn.math.regression");
    logging::LoggerStream(log, logging::Level::WARN) << "linearRegression: coefficients ill-defined.";
    c0 = 0.0;
    c1 = 0.0;
    return false;
  }
  // For x = 0, 1, 2, 3 and y = 1, 3, 5, 7 the sums give d = 4 * 14 - 36 = 20, c0 = (224 - 204) /
  // 20 = 1 and c1 = (136 - 96) / 20 = 2.
  c0 = (sxx * sy - sx * sxy) / d;
  c1 = (n * sxy - sx * sy) / d;
  return true;
}

bool centredLinearRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1) {
  if (x.size() != y.size()) QARN_THROW(std::runtime_error("linearRegression: x.size() != y.size()"));
  std::size_t const n = x.size();
  double mx = 0.0;
  double my = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
  }
  // A rounded mean can differ slightly from equal x values and leave sxx just above 0, so the
  // values themselves decide.
  bool allEqual = true;
  for (double const v : x) allEqual = allEqual && v == x.front();
  double sxx = 0.0;
  double sxy = 0.0;
  if (n > 0) {
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
      double const dx = x[i] - mx;
      sxx += dx * dx;
      sxy += dx * (y[i] - my);
    }
  }
  if (n == 0 || allEqual || sxx == 0.0) {
    static logging::Logger log = logging::Logger::getLogger("qarn.math.regression");
    logging::LoggerStream(log, logging::Level::WARN) << "linearRegression: coefficients ill-defined.";
    c0 = 0.0;
    c1 = 0.0;
    return false;
  }
  c1 = sxy / sxx;
  // The fitted line passes through the point of means, which fixes c0.
  c0 = my - c1 * mx;
  return true;
}

}  // namespace qarn::math
