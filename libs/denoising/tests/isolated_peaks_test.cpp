#include <denoising/isolated_peaks.hpp>
#include <denoising/noise_statistics.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qarn::algorithm;
using Spans = std::vector<std::span<double const>>;

TEST(IsolatedPeaks, NeighborWindowsAreSymmetricWhereTheyFitAndShiftedAtTheEnds) {
  struct Case {
    std::size_t i, s, n;
    std::vector<std::size_t> expected;
  };
  Case const cases[] = {
      {0, 5, 2, {1, 2, 3, 4}},        {1, 5, 2, {0, 2, 3, 4}},       {2, 5, 2, {0, 1, 3, 4}},
      {4, 5, 2, {0, 1, 2, 3}},        {2, 7, 2, {0, 1, 3, 4}},       {3, 7, 2, {1, 2, 4, 5}},
      {5, 7, 2, {2, 3, 4, 6}},        {6, 7, 2, {2, 3, 4, 5}},       {0, 3, 1, {1, 2}},
      {1, 3, 1, {0, 2}},              {2, 3, 1, {0, 1}},             {0, 1, 0, {}},
  };
  for (auto const& c : cases) {
    std::vector<std::size_t> out{99};
    indicesForNeighbors(c.i, c.s, c.n, out);
    EXPECT_EQ(out, c.expected) << "i=" << c.i << " s=" << c.s << " n=" << c.n;
  }
  std::vector<std::size_t> out;
  try {
    indicesForNeighbors(0, 4, 2, out);
    FAIL() << "a buffer below 2n + 1 entries is refused";
  } catch (std::invalid_argument const& e) {
    EXPECT_STREQ(e.what(), "data.size() must be at least 2*nNeighbors+1");
  }
}

TEST(IsolatedPeaks, NearestPartnerMovesTheCursorForwardAndPrefersTheLowerOnATie) {
  std::vector<double> const v{1.0, 2.0, 4.0, 4.0, 10.0};
  struct Case {
    std::size_t cursorIn;
    double x;
    std::size_t cursorOut, partner;
    double distance;
  };
  Case const cases[] = {
      {0, 0.5, 0, 0, 0.5},   // below every value: the cursor stays
      {0, 1.5, 0, 0, 0.5},   // tie between 1 and 2: the lower wins
      {0, 1.6, 0, 1, 0.4},   // nearer to the next value
      {0, 3.0, 1, 1, 1.0},   // tie between 2 and 4: the lower wins
      {0, 4.0, 3, 3, 0.0},   // over equal values to the last one <= x
      {0, 7.0, 3, 3, 3.0},   // tie between 4 and 10
      {0, 12.0, 4, 4, 2.0},  // the last value is its own partner
      {3, 1.0, 3, 3, 3.0},   // the cursor never moves back
  };
  for (auto const& c : cases) {
    std::size_t cursor = c.cursorIn;
    double d = -1;
    std::size_t p = 99;
    minDistancePartner(v, cursor, c.x, d, p);
    EXPECT_EQ(cursor, c.cursorOut) << "x=" << c.x;
    EXPECT_EQ(p, c.partner) << "x=" << c.x;
    EXPECT_DOUBLE_EQ(d, c.distance) << "x=" << c.x;
  }
  std::size_t cursor = 0;
  double d = 0;
  std::size_t p = 0;
  EXPECT_THROW(minDistancePartner(std::span<double const>(), cursor, 1.0, d, p), std::invalid_argument);
}

TEST(IsolatedPeaks, MedianMinValueIgnoresTheNoValueEntries) {
  double const none = kNoDistance;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> v;
    double expected;
  };
  Case const cases[] = {{{}, none},           {{none, none}, none},     {{3.0, 1.0, 2.0}, 2.0},
                        {{4.0, 1.0}, 2.5},    {{none, 5.0, 1.0}, 3.0},  {{none, 7.0}, 7.0},
                        // four entries (two neighbours on each side) in every order that matters
                        {{9.0, 1.0, 7.0, 3.0}, 5.0}, {{4.0, none, 1.0, 3.0}, 3.0}, {{none, 2.0, none, 8.0}, 5.0},
                        {{none, none, none, none}, none}, {{2.0, 2.0, 1.0, 2.0}, 2.0}, {{5.0, 6.0, 7.0, 8.0}, 6.5},
                        {{8.0, 7.0, 6.0, 5.0}, 6.5}, {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, 3.5},
                        // NaN distances (from infinite m/z) count as no value
                        {{nan, 3.0, 1.0, nan}, 2.0}, {{nan, 4.0, nan, 1.0, 2.0, nan}, 2.0}};
  for (auto c : cases) EXPECT_EQ(medianMinValue(c.v), c.expected);
}

std::vector<std::size_t> test1(std::vector<double> const& mz, std::vector<float> const& intensity,
                               Spans const& neighbors, NoiseStatistics& noise) {
  std::vector<std::size_t> out{42};
  indicesOfNonRandomAndIntensivePeaks(std::span<double const>(mz), std::span<float const>(intensity), neighbors, 8.0,
                                      2.0, noise, out);
  return out;
}

TEST(IsolatedPeaks, NonRandomNeedsTheSecondDistanceStrictlyAboveTheFactorTimesTheFirst) {
  // The tested peak at 100; each neighbour has its partner 0.5 away and the partner's next peak
  // `second` away from 100: D1 = 0.5, D2 = second, A * D1 = 4.
  for (double second : {4.0, 4.000000001, 4.25}) {
    std::vector<double> const above{100.5, 100.0 + second};
    std::vector<double> const below{100.0 - second, 99.5};
    NoiseStatistics noise;
    auto const kept = test1({100.0}, {1.0f}, Spans{std::span<double const>(above), std::span<double const>(below)}, noise);
    if (second == 4.0) {
      EXPECT_TRUE(kept.empty()) << "D2 == A * D1 is random";
    } else {
      EXPECT_EQ(kept, std::vector<std::size_t>{0}) << "D2 = " << second;
    }
  }
}

TEST(IsolatedPeaks, APartnerWithinTheReachMakesAPeakNonRandomWhateverTheDistanceRatio) {
  // The tested line at 600; in each of four neighbours its own line lies `own` ppm away and a
  // near-isobar's line 12 ppm above 600: D1 = own, D2 = the gap to the isobar, so the ratio
  // stays below 8 for own >= 1.4 ppm although the line recurs in every neighbour.
  struct Case {
    double ownPpm;
    double reachPpm;
    bool nonRandom;
  };
  Case const cases[] = {
      {0.5, 0.0, true},     // the ratio test alone: 11.5 / 0.5 > 8
      {2.0, 0.0, false},    // 10 / 2 < 8: taken for noise without a reach
      {2.0, 10.0, true},    // within the reach
      {10.0, 10.0, true},   // at the reach (inclusive)
      {10.5, 10.0, false},  // beyond it, and the ratio fails
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("own line " + std::to_string(c.ownPpm) + " ppm, reach " + std::to_string(c.reachPpm) + " ppm");
    double const x = 600.0;
    std::vector<double> const neighbour{x + c.ownPpm * 6.0e-4, x + 12.0 * 6.0e-4};
    Spans const spans(4, std::span<double const>(neighbour));
    PeakTestWorkspace ws;
    ws.cursors.assign(4, 0);
    ws.nearest.resize(4);
    ws.secondNearest.resize(4);
    EXPECT_EQ(nonRandomPeak(x, spans, 8.0, ws, c.reachPpm), c.nonRandom);
  }
  // A noise peak, its nearest partners half an m/z unit away, stays random with the reach.
  std::vector<double> const far{599.5, 601.5};
  PeakTestWorkspace ws;
  ws.cursors.assign(4, 0);
  ws.nearest.resize(4);
  ws.secondNearest.resize(4);
  EXPECT_FALSE(nonRandomPeak(600.0, Spans(4, std::span<double const>(far)), 8.0, ws, 10.0));
}

TEST(IsolatedPeaks, AnEmptyNeighbourKeepsEveryRowAndLeavesTheNoiseAlone) {
  std::vector<double> spread;
  for (int i = 0; i < 30; ++i) spread.push_back(100.0 + i);
  std::vector<float> const intensity(30, 1.0f);
  std::vector<double> const empty;
  NoiseStatistics noise;
  auto const kept = test1(spread, intensity, Spans{std::span<double const>(spread), std::span<double const>(empty)}, noise);
  ASSERT_EQ(kept.size(), 30u);
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], i);
  EXPECT_EQ(noise.count(), 0u);
}

/// `count` random peaks (each neighbour holds the same evenly spaced peaks shifted by a third
/// of the spacing, so D2 is twice D1), intensities 1, 2, 3, ...
struct RandomSpectrum {
  std::vector<double> mz;
  std::vector<float> intensity;
  std::vector<double> left, right;
  explicit RandomSpectrum(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      mz.push_back(100.0 + 3.0 * static_cast<double>(i));
      intensity.push_back(static_cast<float>(i + 1));
    }
    for (std::size_t i = 0; i <= count; ++i) {
      left.push_back(99.0 + 3.0 * static_cast<double>(i));
      right.push_back(98.0 + 3.0 * static_cast<double>(i));
    }
  }
  Spans neighbors() const { return {std::span<double const>(left), std::span<double const>(right)}; }
};

TEST(IsolatedPeaks, EveryTenthRandomPeakOfACallFeedsTheNoiseStatistics) {
  struct Case {
    std::size_t randomPeaks;
    std::size_t samples;
    double sum;
  };
  // The 10th and 20th random peaks have the intensities 10 and 20.
  Case const cases[] = {{9, 0, 0.0}, {10, 1, 10.0}, {19, 1, 10.0}, {25, 2, 30.0}};
  for (auto const& c : cases) {
    RandomSpectrum const s(c.randomPeaks);
    NoiseStatistics noise;
    EXPECT_TRUE(test1(s.mz, s.intensity, s.neighbors(), noise).empty());
    EXPECT_EQ(noise.count(), c.samples) << c.randomPeaks << " random peaks";
    EXPECT_EQ(noise.sum(), c.sum) << c.randomPeaks << " random peaks";
    // A second call counts from zero again.
    test1(s.mz, s.intensity, s.neighbors(), noise);
    EXPECT_EQ(noise.count(), 2 * c.samples);
  }
}

TEST(IsolatedPeaks, IntensiveNeedsAPositiveNoiseEstimateAndStrictlyMoreThanTheFactorTimesIt) {
  RandomSpectrum s(3);
  s.intensity = {1e9f, 20.0f, 20.5f};
  NoiseStatistics fresh;
  EXPECT_TRUE(test1(s.mz, s.intensity, s.neighbors(), fresh).empty()) << "no estimate yet: nothing is intensive";

  NoiseStatistics noise;
  for (int i = 0; i < 30; ++i) noise.add(10.0);
  ASSERT_EQ(noise.quantileEstimate(2), 10.0);
  EXPECT_EQ(test1(s.mz, s.intensity, s.neighbors(), noise), (std::vector<std::size_t>{0, 2}))
      << "20 == 2 * 10 is not intensive";
}

TEST(IsolatedPeaks, TheNoiseThresholdIsReadOnceBeforeTheFirstPeak) {
  // Six samples leave the 0.95 marker at 0 (intensive test off). The 10th random peak of the call
  // is the seventh sample and makes that marker positive; the huge 11th peak must still not count
  // as intensive, because the threshold of a call is read before its first peak.
  RandomSpectrum s(12);
  for (auto& v : s.intensity) v = 5.0f;
  s.intensity[9] = 100.0f;
  s.intensity[10] = 1e6f;
  NoiseStatistics noise;
  for (int i = 0; i < 6; ++i) noise.add(1.0);
  ASSERT_EQ(noise.quantileEstimate(2), 0.0);
  EXPECT_TRUE(test1(s.mz, s.intensity, s.neighbors(), noise).empty());
  ASSERT_GT(noise.quantileEstimate(2), 0.0);
  EXPECT_EQ(test1(s.mz, s.intensity, s.neighbors(), noise), std::vector<std::size_t>{10})
      << "the next call sees the positive estimate";
}

TEST(IsolatedPeaks, IsolationSplitsPositionsAtTheTolerance) {
  std::vector<double> const selected{100.0, 200.0, 300.0, 400.0};
  // Tolerance and distances exactly representable, so that "equal" is exact.
  std::vector<double> const a{100.25, 300.5};
  std::vector<double> const b{199.875, 399.5};
  std::vector<double> const empty;
  std::vector<std::size_t> notIsolated, isolated;
  indicesOfIsolatedPeaks(selected, Spans{std::span<double const>(a), std::span<double const>(empty), std::span<double const>(b)},
                         0.25, notIsolated, isolated);
  // 100 has a partner exactly 0.25 away (kept), 200 one 0.125 away, 300 and 400 none within 0.25.
  EXPECT_EQ(notIsolated, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(isolated, (std::vector<std::size_t>{2, 3}));

  indicesOfIsolatedPeaks(selected, Spans{}, 0.02, notIsolated, isolated);
  EXPECT_TRUE(notIsolated.empty()) << "without neighbours every position is isolated";
  EXPECT_EQ(isolated.size(), 4u);
  indicesOfIsolatedPeaks(selected, Spans{std::span<double const>(empty)}, 0.02, notIsolated, isolated);
  EXPECT_TRUE(notIsolated.empty()) << "an empty neighbour has no partner";
}

TEST(NoiseStatistics, EstimatesTheMedianAndThe90And95PercentQuantiles) {
  EXPECT_EQ(NoiseStatistics::probabilities[0], 0.5);
  EXPECT_EQ(NoiseStatistics::probabilities[1], 0.8999999761581421);
  EXPECT_EQ(NoiseStatistics::probabilities[2], 0.949999988079071);

  NoiseStatistics fresh;
  EXPECT_TRUE(std::isnan(fresh.properties().meanIntensity));
  EXPECT_EQ(fresh.quantileEstimate(2), 0.0);

  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(0.0, 1000.0);
  NoiseStatistics noise;
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    double const v = uniform(rng);
    sum += v;
    noise.add(v);
  }
  auto const p = noise.properties();
  EXPECT_DOUBLE_EQ(p.meanIntensity, sum / 20000.0);
  EXPECT_NEAR(p.medianIntensity, 500.0, 15.0);
  EXPECT_NEAR(p.quantile90Intensity, 900.0, 15.0);
  EXPECT_NEAR(noise.quantileEstimate(2), 950.0, 15.0);
}

}  // namespace
