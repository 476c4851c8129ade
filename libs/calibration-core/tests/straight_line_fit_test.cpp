// The straight-line fits of the linear calibrator (mode 3) and of the FTMS recalibration (mode 3)
// against an independent least-squares line: calibrants of one mass are refused, narrow windows
// far from 0 are fitted no worse than the independent fit (the normal equations lost most of
// their digits there).

#include "calibrator_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/calibration/icr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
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

enum class Fit { LinearCalibrator, FtmsLine };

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
  ICalibrationTransformatorPtr const start(new CalibrationTransformatorFTMS04(ftms04(-50.0, 1e8)));
  ICalibrationTransformatorPtr const t = recalibrateIcr(*start, c.raw, c.masses, Mode::ID_MODE_LINEAR);
  if (!t) return std::nullopt;
  for (double const r : c.raw) out.push_back(t->RawToMass(r));
  return out;
}

/// The independent fit's masses of the calibrants: mass on raw for the linear calibrator, raw on
/// the reciprocal mass (solved for the mass) for the FTMS line.
std::vector<double> independent(Case const& c) {
  std::vector<LD> u, v;
  for (std::size_t i = 0; i < c.masses.size(); ++i) {
    u.push_back(c.fit == Fit::LinearCalibrator ? LD(c.raw[i]) : 1.0L / LD(c.masses[i]));
    v.push_back(c.fit == Fit::LinearCalibrator ? LD(c.masses[i]) : LD(c.raw[i]));
  }
  auto const [a, b] = independentLine(u, v);
  std::vector<double> out;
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
