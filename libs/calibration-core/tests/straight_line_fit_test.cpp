// The straight-line fits of the linear calibrator (mode 3) and of the FTMS recalibration (mode 3),
// and the standard time-of-flight parabola (mode 19), against an independent least-squares fit:
// calibrants of one mass are refused, narrow windows far from 0 are fitted no worse than the
// independent fit (the normal equations lost most of their digits there).

#include "calibrator_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/calibration/icr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Mode = ICalibrationMode::ModeId;
using LD = long double;

/// The least-squares line v = a + b u in long double, centred.
std::pair<LD, LD> independentLine(std::vector<LD> const& u, std::vector<LD> const& v) {
  LD mu = 0, mv = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    mu += u[i];
    mv += v[i];
  }
  mu /= static_cast<LD>(u.size());
  mv /= static_cast<LD>(u.size());
  LD suu = 0, suv = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    suu += (u[i] - mu) * (u[i] - mu);
    suv += (u[i] - mu) * (v[i] - mv);
  }
  LD const b = suv / suu;
  return {mv - b * mu, b};
}

double worstPpm(std::vector<double> const& fitted, std::vector<double> const& masses) {
  double worst = 0.0;
  for (std::size_t i = 0; i < masses.size(); ++i) worst = std::max(worst, std::abs((fitted[i] - masses[i]) / masses[i] * 1e6));
  return worst;
}

enum class Fit { LinearCalibrator, FtmsLine, TofParabola };

/// The least-squares parabola v = a + b u + c u^2 in long double, on the centred and scaled u.
std::array<LD, 3> independentParabola(std::vector<LD> const& u, std::vector<LD> const& v) {
  LD mu = 0, spread = 0;
  for (LD const x : u) mu += x;
  mu /= static_cast<LD>(u.size());
  for (LD const x : u) spread = std::max(spread, std::abs(x - mu));
  LD m[3][4] = {};
  for (std::size_t i = 0; i < u.size(); ++i) {
    LD const w = (u[i] - mu) / spread;
    LD const p[3] = {1, w, w * w};
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) m[r][k] += p[r] * p[k];
      m[r][3] += p[r] * v[i];
    }
  }
  for (int k = 0; k < 3; ++k)
    for (int r = k + 1; r < 3; ++r) {
      LD const f = m[r][k] / m[k][k];
      for (int j = k; j < 4; ++j) m[r][j] -= f * m[k][j];
    }
  LD q[3];
  for (int k = 2; k >= 0; --k) {
    q[k] = m[k][3];
    for (int j = k + 1; j < 3; ++j) q[k] -= m[k][j] * q[j];
    q[k] /= m[k][k];
  }
  // Back to u: a + b (u - mu) / s + c (u - mu)^2 / s^2.
  LD const b = q[1] / spread, c = q[2] / (spread * spread);
  return {q[0] - b * mu + c * mu * mu, b - 2 * c * mu, c};
}

struct Case {
  char const* name;
  Fit fit;
  std::vector<double> masses, raw;
  bool determined;
};

/// The calibrants' masses under the fit, or none when it is refused.
std::optional<std::vector<double>> fitted(Case const& c) {
  std::vector<double> out;
  if (c.fit == Fit::LinearCalibrator) {
    ICalibrationTransformatorPtr t;
    try {
      t = createCalibratorLinear()->Calibrate(createCalibrationData(c.raw, c.masses), modeOf(Mode::ID_MODE_LINEAR));
    } catch (std::runtime_error const&) {
      return std::nullopt;
    }
    for (double const r : c.raw) out.push_back(t->RawToMass(r));
    return out;
  }
  if (c.fit == Fit::TofParabola) {
    ICalibrationTransformatorPtr t;
    try {
      t = createCalibratorTOF()->Calibrate(tofData(c.raw, c.masses), modeOf(Mode::ID_MODE_QUADRATIC_STANDARD));
    } catch (std::runtime_error const&) {
      return std::nullopt;
    }
    if (!t) return std::nullopt;
    for (double const r : c.raw) out.push_back(t->RawToMass(r));
    return out;
  }
  ICalibrationTransformatorPtr const start(new CalibrationTransformatorFTMS04(ftms04(-50.0, 1e8)));
  ICalibrationTransformatorPtr const t = recalibrateIcr(*start, c.raw, c.masses, Mode::ID_MODE_LINEAR);
  if (!t) return std::nullopt;
  for (double const r : c.raw) out.push_back(t->RawToMass(r));
  return out;
}

/// The independent fit's masses of the calibrants: mass on raw for the linear calibrator, raw on
/// the reciprocal mass (solved for the mass) for the FTMS line.
std::vector<double> independent(Case const& c) {
  std::vector<double> out;
  if (c.fit == Fit::TofParabola) {
    // Flight time on the square root of the mass, solved for the mass (the root near the line).
    std::vector<LD> u, v;
    for (std::size_t i = 0; i < c.masses.size(); ++i) {
      u.push_back(std::sqrt(LD(c.masses[i])));
      v.push_back(LD(c.raw[i]));
    }
    auto const [a, b, q] = independentParabola(u, v);
    for (double const r : c.raw) {
      LD const d = LD(r) - a;
      LD const x = 2 * d / (b + std::sqrt(b * b + 4 * q * d));
      out.push_back(static_cast<double>(x * x));
    }
    return out;
  }
  std::vector<LD> u, v;
  for (std::size_t i = 0; i < c.masses.size(); ++i) {
    u.push_back(c.fit == Fit::LinearCalibrator ? LD(c.raw[i]) : 1.0L / LD(c.masses[i]));
    v.push_back(c.fit == Fit::LinearCalibrator ? LD(c.masses[i]) : LD(c.raw[i]));
  }
  auto const [a, b] = independentLine(u, v);
  for (double const r : c.raw)
    out.push_back(static_cast<double>(c.fit == Fit::LinearCalibrator ? a + b * LD(r) : b / (LD(r) - a)));
  return out;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  // Five calibrants of one mass: no line is determined.
  all.push_back({"linear, one mass", Fit::LinearCalibrator, std::vector<double>(5, 1991.2321),
                 {6428.8946, 6428.8967, 6428.8985, 6428.9003, 6428.9028}, false});
  // 30 mDa wide at 1440 Da, raw values with a little scatter.
  {
    Case c{"linear, 1439.85 to 1439.88", Fit::LinearCalibrator, {}, {}, true};
    for (int k = 0; k < 7; ++k) {
      double const m = 1439.85 + 0.005 * k;
      c.masses.push_back(m);
      c.raw.push_back((m - 0.5) / 0.3096 + 0.0004 * ((k * 5) % 3 - 1));
    }
    all.push_back(c);
  }
  // The FTMS line on 26 calibrants 45 mDa wide at 922 Da, and on calibrants of one mass.
  {
    Case c{"FTMS line, 45 mDa at 922", Fit::FtmsLine, {}, {}, true};
    for (int k = 0; k < 26; ++k) {
      double const m = 922.0 + 0.045 * k / 25.0;
      c.masses.push_back(m);
      c.raw.push_back(1e8 / m + 50.0 + 0.002 * ((k * 7) % 5 - 2));
    }
    all.push_back(c);
    Case one{"FTMS line, one mass", Fit::FtmsLine, std::vector<double>(4, 922.0), {}, false};
    for (int k = 0; k < 4; ++k) one.raw.push_back(1e8 / 922.0 + 50.0 + 0.01 * k);
    all.push_back(one);
  }
  // The standard time-of-flight parabola on calibrants 0.46 Da wide at 1500 Da.
  {
    Case c{"TOF parabola, 0.46 Da at 1500", Fit::TofParabola, {}, {}, true};
    for (int k = 0; k < 8; ++k) {
      double const m = 1500.0 + 0.46 * k / 7.0;
      c.masses.push_back(m);
      c.raw.push_back(200.0 + 1581.1388300841897 * std::sqrt(m) + 0.02 * m + 0.003 * ((k * 5) % 3 - 1));
    }
    all.push_back(c);
  }
  // Well spread calibrants stay as they were.
  {
    Case c{"linear, 100 to 2000", Fit::LinearCalibrator, {}, {}, true};
    for (int k = 0; k < 6; ++k) {
      double const m = 100.0 + 380.0 * k;
      c.masses.push_back(m);
      c.raw.push_back((m - 0.5) / 0.3096 + 0.01 * ((k * 5) % 3 - 1));
    }
    all.push_back(c);
  }
  return all;
}

TEST(StraightLineFits, SucceedOnlyWhereDeterminedAndThenNoWorseThanLeastSquares) {
  for (Case const& c : cases()) {
    SCOPED_TRACE(c.name);
    std::optional<std::vector<double>> const result = fitted(c);
    EXPECT_EQ(result.has_value(), c.determined);
    if (!result || !c.determined) continue;
    double const reference = worstPpm(independent(c), c.masses);
    EXPECT_LE(worstPpm(*result, c.masses), reference * (1.0 + 1e-6) + 1e-4) << "least squares: " << reference << " ppm";
  }
}

}  // namespace
}  // namespace qarn::calibration::test
