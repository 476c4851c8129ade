#pragma once

// Fixtures of the fit-accuracy tests: calibrants of a known time-of-flight truth with a smooth
// planted mass error, computed from the formulas here (not through the library's models), a plain
// least-squares solve and the calibrant errors of a fitted transformation.

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {

/// A time-of-flight truth t = c0 + k x + c2 x^2 + c3 x^3 with x = sqrt(m + dm) (TOF1: c3 = dm = 0),
/// and a planted error: the instrument measures mass m at the flight time of m (1 + e(m) 1e-6),
/// e(m) = amplitude sin(m / 300) in ppm.
struct FitTruth {
  char const* name;
  double c0, k, c2, c3, dm;
  double amplitude;
  std::size_t calibrants;

  double flightTime(double m) const {
    double const x = std::sqrt(m + dm);
    return c0 + k * x + c2 * x * x + c3 * x * x * x;
  }
  double plantedPpm(double m) const { return amplitude * std::sin(m / 300.0); }
  /// Reference masses spread evenly over 150 .. 2000.
  std::vector<double> masses() const {
    std::vector<double> m;
    for (std::size_t i = 0; i < calibrants; ++i) {
      m.push_back(150.0 + 1850.0 * static_cast<double>(i) / static_cast<double>(calibrants - 1));
    }
    return m;
  }
  std::vector<double> raw() const {
    std::vector<double> t;
    for (double const m : masses()) t.push_back(flightTime(m * (1.0 + plantedPpm(m) * 1e-6)));
    return t;
  }
};

/// Truths of the shapes the calibrations meet: TOF1-like (a quadratic term) and TOF2-like (a mass
/// shift of 0.01 to 0.05 and a cubic term), planted errors of 3, 20 and 30 ppm, 12 and 30 calibrants.
inline std::vector<FitTruth> fitTruths() {
  std::vector<FitTruth> truths;
  struct Shape {
    char const* name;
    double c2, c3, dm;
  };
  Shape const shapes[] = {{"TOF1-like", 0.002, 0.0, 0.0},
                          {"TOF2-like dm 0.01", 0.0015, 2e-6, 0.01},
                          {"TOF2-like dm 0.03", 0.001, -3e-6, 0.03},
                          {"TOF2-like dm 0.05", 0.0025, 1e-6, 0.05}};
  for (Shape const& s : shapes) {
    for (double const amplitude : {3.0, 20.0, 30.0}) {
      for (std::size_t const n : {12u, 30u}) truths.push_back({s.name, 150.0, 1581.1388300841897, s.c2, s.c3, s.dm, amplitude, n});
    }
  }
  return truths;
}

/// Least squares: the coefficients b minimising sum_i w_i (rows_i . b - y_i)^2, by Householder
/// QR in long double.
inline std::vector<long double> leastSquares(std::vector<std::vector<long double>> a, std::vector<long double> y,
                                             std::vector<long double> const& weights = {}) {
  std::size_t const n = a.size();
  std::size_t const p = n == 0 ? 0 : a[0].size();
  if (n < p || y.size() != n) throw std::invalid_argument("leastSquares: " + std::to_string(n) + " rows, " + std::to_string(p) + " columns");
  for (std::size_t i = 0; i < n && !weights.empty(); ++i) {
    long double const s = std::sqrt(weights[i]);
    for (long double& v : a[i]) v *= s;
    y[i] *= s;
  }
  for (std::size_t j = 0; j < p; ++j) {
    long double norm = 0.0L;
    for (std::size_t i = j; i < n; ++i) norm += a[i][j] * a[i][j];
    norm = std::sqrt(norm);
    long double const alpha = a[j][j] > 0 ? -norm : norm;
    std::vector<long double> v(n, 0.0L);
    for (std::size_t i = j; i < n; ++i) v[i] = a[i][j];
    v[j] -= alpha;
    long double vv = 0.0L;
    for (std::size_t i = j; i < n; ++i) vv += v[i] * v[i];
    if (vv == 0.0L) continue;
    for (std::size_t c = j; c < p; ++c) {
      long double d = 0.0L;
      for (std::size_t i = j; i < n; ++i) d += v[i] * a[i][c];
      for (std::size_t i = j; i < n; ++i) a[i][c] -= 2.0L * d / vv * v[i];
    }
    long double d = 0.0L;
    for (std::size_t i = j; i < n; ++i) d += v[i] * y[i];
    for (std::size_t i = j; i < n; ++i) y[i] -= 2.0L * d / vv * v[i];
  }
  std::vector<long double> b(p, 0.0L);
  for (std::size_t j = p; j-- > 0;) {
    long double s = y[j];
    for (std::size_t c = j + 1; c < p; ++c) s -= a[j][c] * b[c];
    b[j] = s / a[j][j];
  }
  return b;
}

/// The largest calibrant error (ppm) of masses computed for the references.
inline double maxErrorPpm(std::vector<double> const& computed, std::vector<double> const& references) {
  double worst = 0.0;
  for (std::size_t i = 0; i < references.size(); ++i) {
    double const e = std::fabs(computed[i] - references[i]) / references[i] * 1e6;
    worst = std::isnan(e) ? e : std::max(worst, e);
  }
  return worst;
}

/// The largest calibrant error (ppm) of a transformation: its masses of the raw values against the
/// reference masses.
inline double maxErrorPpm(ICalibrationTransformator const& t, std::vector<double> const& raw,
                          std::vector<double> const& references) {
  std::vector<double> computed;
  for (double const r : raw) computed.push_back(t.RawToMass(r));
  return maxErrorPpm(computed, references);
}

}  // namespace qarn::calibration::test
