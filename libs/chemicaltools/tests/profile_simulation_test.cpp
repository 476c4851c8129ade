// Profiles sampled from centroid patterns, single isotope clusters and the two foldings. Expected
// profiles are Gaussians of the stated FWHM worked out here: a Gaussian is at half its height half a
// FWHM from its centre.

#include <chemicaltools/isotopepatterns/gaussian_by_amplitude.hpp>
#include <chemicaltools/isotopepatterns/pattern_folding.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_profile.hpp>

#include "isotope_reference.hpp"
#include "log_capture.hpp"
#include "table_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::builtinTable;
using test::capturedLog;
using test::compositionOf;
using test::countOf;

using V = std::vector<double>;

constexpr char const* profileLogger = "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.simulateProfile";
constexpr char const* intensitiesLogger =
    "qarn.algorithm.formulascoring.SimulateIsotopePatternFunctor.calculateIntensities";

/// A Gaussian of height h at centre c whose full width at half maximum is `fwhm`.
double gaussian(double x, double c, double h, double fwhm) {
  double const sigma = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  return h * std::exp(-(x - c) * (x - c) / (2.0 * sigma * sigma));
}

template <class E>
std::string messageOf(std::function<void()> const& call) {
  try {
    call();
  } catch (E const& e) {
    return e.what();
  }
  return "no error";
}

TEST(GaussianByAmplitude, WritesOrAddsWithACutOffAboveTheCentre) {
  V const x{10.0, 11.0, 12.0, 10.0 + 100.5 * 0.5, 10.0 - 100.5 * 0.5};
  V out{1.0, 1.0, 1.0, 1.0, 1.0};
  math::gaussianByAmplitude(x.begin(), x.end(), out.begin(), 10.0, 0.5, 4.0, false);
  EXPECT_EQ(out[0], 4.0);
  EXPECT_NEAR(out[1], 4.0 * std::exp(-2.0), 1e-15);
  EXPECT_NEAR(out[2], 4.0 * std::exp(-8.0), 1e-15);
  EXPECT_EQ(out[3], 0.0);
  math::gaussianByAmplitude(x.begin(), x.end(), out.begin(), 10.0, 0.5, 4.0, true);
  EXPECT_EQ(out[0], 8.0);
  EXPECT_NEAR(out[1], 8.0 * std::exp(-2.0), 1e-15);
  // Only points more than 100 sigma above the centre are cut off explicitly; below it the value
  // is the Gaussian's (here an infinite amplitude times an underflow, not a number).
  V inf(5, 0.0);
  math::gaussianByAmplitude(x.begin(), x.end(), inf.begin(), 10.0, 0.5, std::numeric_limits<double>::infinity(), false);
  EXPECT_EQ(inf[3], 0.0);
  EXPECT_TRUE(std::isnan(inf[4]));
}

TEST(SimulateProfile, AxisFromThePeaksOrFromStartAndEnd) {
  V mz;
  V intensities;
  SimulateIsotopePatternBase::simulateProfile(mz, intensities, {1000.0}, {0.5}, 0.1, 100.0, 100.0, 0.0, 0.0);
  ASSERT_EQ(mz.size(), 61u);
  EXPECT_NEAR(mz.front(), 999.7, 1e-9);
  EXPECT_NEAR(mz.back(), 1000.3, 1e-9);
  EXPECT_NEAR(mz[1] - mz[0], 0.01, 1e-12);
  EXPECT_EQ(mz[30], 1000.0);
  EXPECT_EQ(intensities[30], 50.0);  // the amplitude, exactly
  for (std::size_t i = 0; i < mz.size(); ++i) EXPECT_NEAR(intensities[i], gaussian(mz[i], 1000.0, 50.0, 0.1), 1e-9);
  EXPECT_NEAR(gaussian(1000.05, 1000.0, 50.0, 0.1), 25.0, 1e-9);  // the FWHM as stated

  // The axis runs upwards from start over the absolute span.
  SimulateIsotopePatternBase::simulateProfile(mz, intensities, {12.0}, {1.0}, 1.0, 1.0, 1.0, 10.0, 5.0);
  EXPECT_EQ(mz, (V{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(intensities[2], 1.0);
  SimulateIsotopePatternBase::simulateProfile(mz, intensities, {12.0}, {1.0}, 1.0, 1.0, 1.0, 5.0, 5.0);
  EXPECT_EQ(mz, V{5.0});
  // A maximum intensity of 0 is allowed.
  SimulateIsotopePatternBase::simulateProfile(mz, intensities, {12.0, 13.0}, {1.0, 0.5}, 0.2, 0.0, 10.0, 0.0, 0.0);
  EXPECT_EQ(intensities, V(intensities.size(), 0.0));
  // Several peaks add up.
  SimulateIsotopePatternBase::simulateProfile(mz, intensities, {100.0, 100.05}, {1.0, 0.5}, 0.1, 2.0, 1000.0, 99.5,
                                              100.5);
  ASSERT_EQ(mz.size(), 1001u);
  for (std::size_t i = 0; i < mz.size(); i += 37) {
    EXPECT_NEAR(intensities[i], gaussian(mz[i], 100.0, 2.0, 0.1) + gaussian(mz[i], 100.05, 1.0, 0.1), 1e-9) << mz[i];
  }
}

TEST(SimulateProfile, ErrorsAreLoggedAndLeaveTheOutputs) {
  struct Case {
    V mz;
    V intensities;
    double rate;
    double maxIntensity;
    double start;
    double end;
    char const* message;
  };
  for (Case const& c : {
           Case{{1.0, 2.0}, {1.0}, 1.0, 1.0, 0.0, 0.0,
                "SimulateIsotopePatternBase::simulateProfile: Size of mass and intensity vectors does not match."},
           Case{{1.0}, {1.0}, 1.0, 1.0, -1.0, 5.0, "start and end must not be negative. start = -1.000000, end = 5.000000"},
           Case{{1.0}, {1.0}, 1.0, 1.0, 2.0, -0.5, "start and end must not be negative. start = 2.000000, end = -0.500000"},
           Case{{1.0}, {1.0}, 0.0, 1.0, 0.0, 0.0, "SamplingRate has to be positive for pattern simulation, but is 0.000000"},
           Case{{1.0}, {1.0}, -2.5, 1.0, 1.0, 2.0, "SamplingRate has to be positive for pattern simulation, but is -2.500000"},
           Case{{1.0}, {1.0}, 1.0, -1.0, 0.0, 0.0, "maxIntensity has to be positive for pattern simulation, but is -1.000000"},
       }) {
    V mz{7.0};
    V intensities{8.0};
    std::string message;
    std::string const log = capturedLog([&] {
      message = messageOf<std::runtime_error>([&] {
        SimulateIsotopePatternBase::simulateProfile(mz, intensities, c.mz, c.intensities, 0.1, c.maxIntensity, c.rate,
                                                    c.start, c.end);
      });
    });
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(countOf(log, std::string("[ERROR] ") + profileLogger + ": " + c.message), 1u) << log;
    EXPECT_EQ(mz, V{7.0});
    EXPECT_EQ(intensities, V{8.0});
  }
  // An axis too long to hold is refused, not allocated.
  V mz;
  V intensities;
  std::string const message = messageOf<std::runtime_error>([&] {
    SimulateIsotopePatternBase::simulateProfile(mz, intensities, {1.0}, {1.0}, 0.1, 1.0, 1e9, 1.0, 1000.0);
  });
  EXPECT_NE(message.find("points exceeds the limit"), std::string::npos) << message;
  EXPECT_TRUE(mz.empty());
}

TEST(SimulateIsotopePatternProfile, ProfileOfTheCompositionsPattern) {
  PerioTab const& t = builtinTable();
  AtomComposition_t const glucose = compositionOf({{"C", 6}, {"H", 12}, {"O", 6}}, t);
  auto const expected = test::expectedPattern(
      test::enumerateIsotopeCombinations(test::referenceFormulaOf({{"C", 6}, {"H", 12}, {"O", 6}}, t)), 1, 1e-4);
  SimulateIsotopePatternProfile const simulator(glucose);
  V mz{1.0};
  V intensities{1.0};
  simulator(mz, intensities, 1, 1e-4, 10000.0, 1000.0, 100.0, PatternCalculation::ROCKWOOD_EMASS, 0.0, 0.0);
  double const fwhm = expected.front().mz / 10000.0;
  ASSERT_FALSE(mz.empty());
  EXPECT_NEAR(mz.front(), expected.front().mz - 3.0 * fwhm, 1e-9);
  EXPECT_NEAR(mz.back(), expected.back().mz + 3.0 * fwhm, 1e-3);
  for (std::size_t i = 0; i < mz.size(); i += 7) {
    double value = 0.0;
    for (auto const& peak : expected) value += gaussian(mz[i], peak.mz, 100.0 * peak.intensity, fwhm);
    EXPECT_NEAR(intensities[i], value, 1e-6) << mz[i];
  }

  // An empty composition empties the outputs.
  SimulateIsotopePatternProfile const empty(AtomComposition_t{});
  empty(mz, intensities, 1, 1e-4, 10000.0, 1000.0, 100.0, PatternCalculation::ROCKWOOD_EMASS, 0.0, 0.0);
  EXPECT_TRUE(mz.empty());
  EXPECT_TRUE(intensities.empty());
}

TEST(SimulateIsotopePatternProfile, CalculateIntensitiesAddsOntoTheGivenAxis) {
  PerioTab const& t = builtinTable();
  SimulateIsotopePatternProfile const simulator(compositionOf({{"C", 2}, {"H", 6}, {"O", 1}}, t));
  auto const expected = test::expectedPattern(
      test::enumerateIsotopeCombinations(test::referenceFormulaOf({{"C", 2}, {"H", 6}, {"O", 1}}, t)), 2, 1e-3);
  V axis;
  sample(200.0, 22.0, 24.5, axis);
  V intensities{5.0, 6.0};
  simulator.calculateIntensities(axis, intensities, 2, 1e-3, 100.0, 10.0, PatternCalculation::ROCKWOOD_EMASS);
  ASSERT_EQ(intensities.size(), axis.size());
  double const fwhm = expected.front().mz / 100.0;
  for (std::size_t i = 0; i < axis.size(); ++i) {
    double value = i == 0 ? 5.0 : i == 1 ? 6.0 : 0.0;
    for (auto const& peak : expected) value += gaussian(axis[i], peak.mz, 10.0 * peak.intensity, fwhm);
    EXPECT_NEAR(intensities[i], value, 1e-9) << axis[i];
  }
  V const once = intensities;
  simulator.calculateIntensities(axis, intensities, 2, 1e-3, 100.0, 10.0, PatternCalculation::ROCKWOOD_EMASS);
  for (std::size_t i = 2; i < axis.size(); ++i) EXPECT_NEAR(intensities[i], 2.0 * once[i], 1e-9);

  // Surplus values are cut; an empty composition only resizes and warns.
  SimulateIsotopePatternProfile const empty(AtomComposition_t{});
  V longer{1.0, 2.0, 3.0, 4.0};
  std::string const log = capturedLog(
      [&] { empty.calculateIntensities(V{1.0, 2.0}, longer, 1, 1e-3, 100.0, 1.0, PatternCalculation::ROCKWOOD_EMASS); });
  EXPECT_EQ(longer, (V{1.0, 2.0}));
  EXPECT_EQ(countOf(log, std::string("[WARN ] ") + intensitiesLogger +
                             ": peak masses list is empty. No profile is being calculated."),
            1u)
      << log;

  std::string message;
  std::string const errorLog = capturedLog([&] {
    message = messageOf<std::runtime_error>([&] {
      simulator.calculateIntensities(axis, intensities, 1, 1e-3, 100.0, -0.1, PatternCalculation::ROCKWOOD_EMASS);
    });
  });
  EXPECT_EQ(message, "maxIntensity has to be positive for pattern simulation, but is -0.10000000000000001");
  EXPECT_EQ(countOf(errorLog, std::string("[ERROR] ") + intensitiesLogger + ": " + message), 1u) << errorLog;
}

TEST(PatternFolding, PeakClusterPicksTheRunOfOneNominalIsotope) {
  V const mz{500.0, 500.2, 500.49, 500.51, 500.6, 500.74, 500.8, 501.0, 501.1};
  V const h{1.0, 0.1, 0.3, 0.5, 0.02, 0.4, 0.6, 0.2, 0.1};
  V cm{9.0};
  V ch{9.0};
  // Charge 2, isotope 1: around 500.5 within 0.25.
  getPeakCluster(mz, h, cm, ch, 1, 2, 0.0);
  EXPECT_EQ(cm, (V{500.49, 500.51, 500.6, 500.74}));
  // Threshold 0.05: 500.6 does not qualify and ends the run even though 500.74 would.
  getPeakCluster(mz, h, cm, ch, 1, -2, 0.05);
  EXPECT_EQ(cm, (V{500.49, 500.51}));
  EXPECT_EQ(ch, (V{0.3, 0.5}));
  // Charge 0 counts as 1: isotope 1 lies around 501.
  getPeakCluster(mz, h, cm, ch, 1, 0, 0.0);
  EXPECT_EQ(cm, (V{500.51, 500.6, 500.74, 500.8, 501.0, 501.1}));
  getPeakCluster(V{}, V{}, cm, ch, 0, 1, 0.0);
  EXPECT_TRUE(cm.empty());
  EXPECT_EQ(messageOf<std::runtime_error>([&] { getPeakCluster(mz, V{1.0}, cm, ch, 0, 1, 0.0); }),
            "getPeakCluster: mass and intensity vectors must have the same size.");
}

/// A triangle of height 1 at `centre`, 0.05 wide on each side, sampled every 0.001 from 99 to 101:
/// linear between axis points, so linear interpolation reproduces it exactly wherever a position
/// does not fall on an axis point (there the two neighbours are used).
struct TriangleProfile {
  double centre;
  V x;
  V y;
  explicit TriangleProfile(double centre_) : centre(centre_) {
    for (int i = 0; i <= 2000; ++i) {
      x.push_back(99.0 + i * 0.001);
      y.push_back(shape(x.back()));
    }
  }
  double shape(double at) const { return std::max(0.0, 1.0 - std::abs(at - centre) / 0.05); }
};

TEST(PatternFolding, MonoisotopicFoldingShiftsTheMeasuredShapeOntoEveryPeak) {
  TriangleProfile const p(100.0);
  V const cm{100.3003, 100.3203};
  V const ch{1.0, 0.5};
  V w, v, f;
  // Margin 100 / 10000 x 2.5 = 0.025: lo 100.2753, hi 100.3453; the window starts at the point
  // before the first one at or above lo.
  foldPatternMonoisotopic(p.x, p.y, cm, ch, 10000.0, 100.0, 2.5, w, v, f);
  ASSERT_FALSE(w.empty());
  EXPECT_NEAR(w.front(), 100.275, 1e-9);
  EXPECT_NEAR(w.back(), 100.345, 1e-9);
  ASSERT_EQ(f.size(), w.size());
  ASSERT_EQ(v.size(), w.size());
  for (std::size_t j = 0; j < w.size(); ++j) {
    double const expected = 1.0 * p.shape(w[j] - 100.3003 + 100.0) + 0.5 * p.shape(w[j] - 100.3203 + 100.0);
    EXPECT_NEAR(f[j], expected, 1e-9) << w[j];
    EXPECT_NEAR(v[j], p.shape(w[j]), 1e-9);
  }
  // A position exactly on an axis point takes its two neighbours: at the apex that is the mean of
  // the points 0.001 to either side.
  foldPatternMonoisotopic(p.x, p.y, {100.3}, {1.0}, 1e4, 100.0, 1.0, w, v, f);
  auto const apex = std::find_if(w.begin(), w.end(), [](double x) { return std::abs(x - 100.3) < 1e-9; });
  ASSERT_NE(apex, w.end());
  EXPECT_NEAR(f[static_cast<std::size_t>(apex - w.begin())], 0.98, 1e-6);

  EXPECT_EQ(messageOf<std::runtime_error>([&] { foldPatternMonoisotopic(p.x, p.y, {100.0, 100.95}, {1.0, 1.0}, 1e6, 100.0, 1.0, w, v, f); }),
            "foldPatternMonoisotopic: The peak pattern has to belong to ONE isotope cluster, not multiple!");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { foldPatternMonoisotopic(p.x, p.y, cm, V{1.0}, 1e4, 100.0, 1.0, w, v, f); }),
            "foldPatternMonoisotopic: peaklist data size doesn't match");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { foldPatternMonoisotopic(p.x, V{1.0, 2.0}, cm, ch, 1e4, 100.0, 1.0, w, v, f); }),
            "foldPatternMonoisotopic: profile axis and intensities differ in length");
  // The window must lie inside the axis.
  foldPatternMonoisotopic(p.x, p.y, {98.99}, {1.0}, 1e6, 100.0, 1.0, w, v, f);
  EXPECT_TRUE(w.empty() && v.empty() && f.empty());
  foldPatternMonoisotopic(p.x, p.y, {100.9995}, {1.0}, 1e4, 100.0, 1.0, w, v, f);
  EXPECT_TRUE(w.empty() && v.empty() && f.empty());
  // Two window points: two zeros, no axis.
  V const coarse{99.0, 100.0, 100.4, 100.8, 101.0};
  V const coarseY{0.0, 1.0, 0.5, 0.2, 0.0};
  foldPatternMonoisotopic(coarse, coarseY, {100.4}, {1.0}, 1e6, 100.0, 1.0, w, v, f);
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(f, (V{0.0, 0.0}));
  // A window whose end point lies more than 0.9 above its first point: nothing.
  foldPatternMonoisotopic(V{99.0, 100.0, 100.5, 101.0}, V{0.0, 1.0, 0.5, 0.0}, {100.5}, {1.0}, 1e6, 100.0, 1.0, w, v, f);
  EXPECT_TRUE(w.empty() && v.empty() && f.empty());

  // A shifted position at or below the first axis point stops the folding: the first peak is
  // folded completely, the second one stops at once.
  TriangleProfile const low(99.03);
  V const pair{100.3003, 100.3803};
  foldPatternMonoisotopic(low.x, low.y, pair, {1.0, 1.0}, 1e4, 99.03, 1.0, w, v, f);
  EXPECT_TRUE(w.empty());
  EXPECT_TRUE(v.empty());
  double const margin = 99.03 / 1e4;
  V window;
  for (double x : low.x) {
    if (x >= pair.front() - margin - 0.001 - 1e-12 && x <= pair.back() + margin) window.push_back(x);
  }
  ASSERT_EQ(f.size(), window.size());
  double largest = 0.0;
  for (std::size_t j = 0; j < window.size(); ++j) {
    EXPECT_NEAR(f[j], low.shape(window[j] - 100.3003 + 99.03), 1e-9) << window[j];
    largest = std::max(largest, f[j]);
  }
  EXPECT_GT(largest, 0.5);
}

TEST(PatternFolding, GaussFoldingIsNormalisedOverItsWindow) {
  V axis;
  sample(1000.0, 99.0, 101.0, axis);
  V w{3.0}, f{3.0};
  foldPatternGauss(axis, {100.0, 100.1}, {1.0, 0.5}, 2000.0, 7.0, 3.0, 0.0, 0.0, w, f);
  double const fwhm = 100.0 / 2000.0;
  ASSERT_FALSE(w.empty());
  EXPECT_NEAR(w.front(), 100.0 - 3.0 * fwhm - 0.001, 1e-9);  // the point before the start
  EXPECT_NEAR(w.back(), 100.1 + 3.0 * fwhm, 1e-9);
  double largest = 0.0;
  for (double x : w) largest = std::max(largest, gaussian(x, 100.0, 1.0, fwhm) + gaussian(x, 100.1, 0.5, fwhm));
  for (std::size_t j = 0; j < w.size(); ++j) {
    EXPECT_NEAR(f[j], (gaussian(w[j], 100.0, 1.0, fwhm) + gaussian(w[j], 100.1, 0.5, fwhm)) / largest, 1e-9);
  }
  EXPECT_EQ(*std::max_element(f.begin(), f.end()), 1.0);

  // No peaks: the outputs stay; a window outside the axis: both empty.
  V keptW{1.0}, keptF{2.0};
  foldPatternGauss(axis, {}, {}, 2000.0, 1.0, 3.0, 0.0, 0.0, keptW, keptF);
  EXPECT_EQ(keptW, V{1.0});
  foldPatternGauss(axis, {100.0}, {1.0}, 2000.0, 1.0, 3.0, 10.0, 20.0, keptW, keptF);
  EXPECT_TRUE(keptW.empty() && keptF.empty());

  EXPECT_EQ(messageOf<std::logic_error>([&] { foldPatternGauss(axis, {100.0}, {1.0}, 2000.0, 0.0, 3.0, 0.0, 0.0, w, f); }),
            "Division by zero during normalization.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { foldPatternGauss(axis, {100.0}, {1.0, 2.0}, 2000.0, 1.0, 3.0, 0.0, 0.0, w, f); }),
            "UtilityFunctions::foldPatternGauss: Size of mass and intensity vectors does not match.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { foldPatternGauss(axis, {100.0}, {1.0}, 2000.0, 1.0, 3.0, -0.1, 5.0, w, f); }),
            "start and end must not be negative. start = -0.10000000000000001, end = 5");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { foldPatternGauss(axis, {100.0}, {1.0}, 2000.0, -2.0, 3.0, 0.0, 0.0, w, f); }),
            "maxIntensity has to be positive for pattern simulation, but is -2");
}

TEST(PatternFolding, SampledAxis) {
  V axis{1.0};
  sample(100.0, 1.0, 2.0, axis);
  ASSERT_EQ(axis.size(), 101u);
  EXPECT_EQ(axis.front(), 1.0);
  EXPECT_NEAR(axis.back(), 2.0, 1e-12);
  sample(1.0, 5.0, 5.0, axis);
  EXPECT_TRUE(axis.empty());
  sample(1.0, 10.0, 5.0, axis);
  EXPECT_TRUE(axis.empty());
  sample(4.0, 0.0, 1.1, axis);  // 4.4 steps round to 4
  EXPECT_EQ(axis, (V{0.0, 0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { sample(0.0, 1.0, 2.0, axis); }),
            "SamplingRate has to be positive for pattern simulation, but is 0");
  EXPECT_NE(messageOf<std::runtime_error>([&] { sample(1e12, 0.0, 1e6, axis); }).find("exceeds the limit"),
            std::string::npos);
}

}  // namespace
}  // namespace qarn::algorithm
