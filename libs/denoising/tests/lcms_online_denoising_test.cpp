#include <denoising/lcms_online_denoising.hpp>

#include <datastructures/lcms_map.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::LCMSOnlineDenoising;
using qarn::algorithm::NoiseIntensityDistributionProperties;
using qarn::algorithm::Peaklist;
namespace tags = qarn::algorithm::tags;

using PeakSink = std::back_insert_iterator<std::vector<Peaklist>>;
using RtSink = std::back_insert_iterator<std::vector<float>>;
using NoiseSink = std::back_insert_iterator<std::vector<NoiseIntensityDistributionProperties>>;
using Denoiser = LCMSOnlineDenoising<Peaklist, float, PeakSink, RtSink, NoiseSink>;

/// What the denoiser emitted for one stream.
struct Emitted {
  std::vector<Peaklist> peaklists;
  std::vector<float> rts;
  std::vector<NoiseIntensityDistributionProperties> noise;
};

/// Feeds the spectra (retention time 10 * position) through `d`, whose sinks fill `out`.
void stream(Denoiser& d, std::vector<Peaklist> const& spectra) {
  for (std::size_t i = 0; i < spectra.size(); ++i) d.submit(spectra[i], 10.0f * static_cast<float>(i));
  d.finalProcessing();
}

Denoiser makeDenoiser(Emitted& out, std::uint32_t n) {
  Denoiser d(qarn::logging::Logger::getLogger("qarn.algorithm.LcmsOnlineDenoising"), n, 8.0, 2.0, 0.02,
             std::back_inserter(out.peaklists), std::back_inserter(out.rts), std::back_inserter(out.noise));
  d.initialize();
  return d;
}

Emitted run(std::vector<Peaklist> const& spectra, std::uint32_t n) {
  Emitted out;
  Denoiser d = makeDenoiser(out, n);
  stream(d, spectra);
  return out;
}

/// Peak kinds of the fixture spectra; each spectrum holds one peak of the first two kinds and
/// twelve of the third, told apart by their intensity.
constexpr float kFeature = 1000.0f;     // same m/z in every spectrum: survives both tests
constexpr float kDrifting = 30.0f;      // structured but 0.05 m/z apart: survives test 1 only
constexpr float kRandom = 10.0f;        // unstructured noise: removed by test 1

/// Spectrum j: the feature at 500 (jitter 0.001), a peak drifting by 0.05 m/z per spectrum from
/// 600 and twelve noise peaks 5 m/z apart from 900 with an offset that cycles through thirds of
/// the spacing (so partners in neighbours are never much closer than the spacing). Index values
/// are distinct per peak so that emitted rows can be traced.
Peaklist fixtureSpectrum(std::size_t j) {
  Peaklist p;
  auto add = [&p, j](double mz, float intensity) {
    double const index = 1000.0 * static_cast<double>(j) + static_cast<double>(p.size());
    p.push_back(Peaklist::row_type(mz, index, intensity));
  };
  add(500.0 + 0.001 * static_cast<double>(j % 2), kFeature);
  add(600.0 + 0.05 * static_cast<double>(j), kDrifting);
  double const offset = (5.0 / 3.0) * static_cast<double>(j % 3);
  for (int k = 0; k < 12; ++k) add(900.0 + 5.0 * k + offset, kRandom);
  return p;
}

std::vector<Peaklist> fixture(std::size_t count) {
  std::vector<Peaklist> out;
  for (std::size_t j = 0; j < count; ++j) out.push_back(fixtureSpectrum(j));
  return out;
}

enum class Treatment { unchanged, test1Only, bothTests };

char const* name(Treatment t) {
  switch (t) {
    case Treatment::unchanged: return "unchanged";
    case Treatment::test1Only: return "test 1 only";
    case Treatment::bothTests: return "both tests";
  }
  return "?";
}

/// The rows of `input` that a treatment leaves.
Peaklist expectedAfter(Peaklist const& input, Treatment t) {
  Peaklist out;
  for (std::size_t r = 0; r < input.size(); ++r) {
    float const intensity = input.getColumn<tags::Intensity>()[r];
    bool keep = true;
    if (t != Treatment::unchanged && intensity == kRandom) keep = false;
    if (t == Treatment::bothTests && intensity == kDrifting) keep = false;
    if (keep) out.push_back(Peaklist::row_type(input.getRow(r)));
  }
  return out;
}

TEST(LcmsOnlineDenoising, EachSpectrumOfAStreamGetsTheTreatmentOfItsPosition) {
  // Per neighbour count n, stream lengths T below, at and above 2n + 3, and for each spectrum
  // the tests it passes (written out as the denoiser's contract, not computed from its rules).
  using enum Treatment;
  Treatment const U = unchanged, O = test1Only, B = bothTests;
  struct Case {
    std::uint32_t n;
    std::vector<Treatment> perSpectrum;
  };
  Case const cases[] = {
      {2, {U}},
      {2, {U, U, U, U}},
      {2, {O, O, U, U, U}},
      {2, {O, O, U, U, U, U}},
      {2, {O, O, B, O, O, O, O}},
      {2, {O, O, B, B, O, O, O, O}},
      {2, {O, O, B, B, B, B, B, B, O, O, O, O}},
      {1, {O, U, U}},
      {1, {O, B, U, U}},
      {1, {O, B, B, O, O}},
      {1, {O, B, B, B, B, O, O}},
      {3, {O, O, O, U, U, U, U, U}},
      {3, {O, O, O, O, O, O, O, O, O}},
      {3, {O, O, O, B, B, B, B, B, B, O, O, O, O, O, O}},
  };
  for (auto const& c : cases) {
    std::size_t const T = c.perSpectrum.size();
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", T = " + std::to_string(T));
    auto const input = fixture(T);
    auto const out = run(input, c.n);
    ASSERT_EQ(out.peaklists.size(), T);
    ASSERT_EQ(out.rts.size(), T);
    ASSERT_EQ(out.noise.size(), T);
    for (std::size_t j = 0; j < T; ++j) {
      EXPECT_EQ(out.rts[j], 10.0f * static_cast<float>(j)) << "submission order";
      EXPECT_TRUE(out.peaklists[j] == expectedAfter(input[j], c.perSpectrum[j]))
          << "spectrum " << j << " expected " << name(c.perSpectrum[j]) << ", got " << out.peaklists[j].size()
          << " peaks";
    }
  }
}

TEST(LcmsOnlineDenoising, NoiseRecordsFollowTheSamplesOfBothPassesOfTest1) {
  // Twelve noise peaks per spectrum: each test-1 pass feeds its 10th noise peak (intensity 10).
  // With n = 2 and T = 9, test 1 runs for spectra 0..2 at the start, 3..6 while streaming and for
  // the last four (5..8) again at the end: every record after the first test has mean 10.
  auto const out = run(fixture(9), 2);
  ASSERT_EQ(out.noise.size(), 9u);
  for (auto const& record : out.noise) EXPECT_EQ(record.meanIntensity, 10.0);

  // Streams of at most 2n spectra never test: every record has no samples behind it.
  auto const shortRun = run(fixture(4), 2);
  ASSERT_EQ(shortRun.noise.size(), 4u);
  for (auto const& record : shortRun.noise) EXPECT_TRUE(std::isnan(record.meanIntensity));
}

TEST(LcmsOnlineDenoising, CountsTheTenthRandomPeaksOfEveryPassInItsEstimator) {
  // Noise peaks with distinct intensities: the records' means tell which samples were taken.
  std::size_t const T = 8;
  std::vector<Peaklist> input;
  for (std::size_t j = 0; j < T; ++j) {
    Peaklist p = fixtureSpectrum(j);
    auto& intensity = p.getColumn<tags::Intensity>();
    for (std::size_t r = 2; r < p.size(); ++r) intensity[r] = static_cast<float>(1 + r + 100 * j);
    input.push_back(std::move(p));
  }
  Emitted out;
  Denoiser d = makeDenoiser(out, 2);
  stream(d, input);
  // The 10th noise peak of spectrum j is row 11: intensity 12 + 100 j. Test 1 ran for spectra
  // 0, 1, 2 (start), 3, 4, 5 (stream) and 4, 5, 6, 7 (end: 4 and 5 a second time).
  std::vector<double> const samples{12, 112, 212, 312, 412, 512, 412, 512, 612, 712};
  double sum = 0;
  for (double s : samples) sum += s;
  EXPECT_DOUBLE_EQ(out.noise.back().meanIntensity, sum / static_cast<double>(samples.size()));
  // Spectrum 0 left after the first sample; spectrum 2 (both tests) at spectrum 6's submit, after
  // the test of spectrum 4, the fifth sample.
  EXPECT_DOUBLE_EQ(out.noise[0].meanIntensity, 12.0);
  EXPECT_DOUBLE_EQ(out.noise[2].meanIntensity, (12.0 + 112.0 + 212.0 + 312.0 + 412.0) / 5.0);
  EXPECT_EQ(d.noiseStatistics().count(), 0u) << "finalProcessing starts new statistics";
}

TEST(LcmsOnlineDenoising, ASecondStreamAfterFinalProcessingBehavesLikeANewObject) {
  auto const first = fixture(11);
  std::vector<Peaklist> second;
  for (std::size_t j = 0; j < 9; ++j) second.push_back(fixtureSpectrum(j + 5));

  Emitted reused;
  Denoiser d = makeDenoiser(reused, 2);
  stream(d, first);
  std::size_t const firstCount = reused.peaklists.size();
  ASSERT_EQ(firstCount, first.size());
  EXPECT_EQ(d.emittedSpectra(), 0u);
  stream(d, second);

  Emitted fresh = run(second, 2);
  ASSERT_EQ(reused.peaklists.size(), firstCount + second.size());
  for (std::size_t j = 0; j < second.size(); ++j) {
    EXPECT_TRUE(reused.peaklists[firstCount + j] == fresh.peaklists[j]) << "spectrum " << j;
    EXPECT_EQ(reused.rts[firstCount + j], fresh.rts[j]);
    auto const& a = reused.noise[firstCount + j];
    auto const& b = fresh.noise[j];
    EXPECT_EQ(a.meanIntensity, b.meanIntensity);
    EXPECT_EQ(a.medianIntensity, b.medianIntensity);
    EXPECT_EQ(a.quantile90Intensity, b.quantile90Intensity);
  }
}

TEST(LcmsOnlineDenoising, SpectraHandedOverByMoveAreTreatedLikeCopies) {
  // The ring takes over moved spectra; once it is full it overwrites its oldest slot, so streams
  // longer than the ring show whether a moved-in spectrum or a later overwrite disturbs one
  // still waiting for its tests.
  struct Case {
    std::uint32_t n;
    std::size_t T;
  };
  for (Case const c : {Case{1, 3}, Case{2, 5}, Case{2, 12}, Case{2, 40}, Case{3, 30}}) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + ", T = " + std::to_string(c.T));
    auto const input = fixture(c.T);
    Emitted const copied = run(input, c.n);
    Emitted moved;
    Denoiser d = makeDenoiser(moved, c.n);
    for (std::size_t i = 0; i < input.size(); ++i) {
      Peaklist handed = input[i];
      d.submit(std::move(handed), 10.0f * static_cast<float>(i));
    }
    d.finalProcessing();
    ASSERT_EQ(moved.peaklists.size(), c.T);
    ASSERT_EQ(moved.noise.size(), c.T);
    for (std::size_t j = 0; j < c.T; ++j) {
      EXPECT_TRUE(moved.peaklists[j] == copied.peaklists[j]) << "spectrum " << j;
      EXPECT_EQ(moved.rts[j], copied.rts[j]);
      EXPECT_EQ(moved.noise[j].meanIntensity, copied.noise[j].meanIntensity);
      EXPECT_EQ(moved.noise[j].quantile90Intensity, copied.noise[j].quantile90Intensity);
    }
  }
}

TEST(LcmsOnlineDenoising, SpectraWithoutPeaksAreEmittedAndMakeTheirNeighboursKeepEverything) {
  // Spectrum 4 of 9 is empty: it is emitted as an empty table, and every spectrum whose test-1
  // window holds it keeps all its rows in test 1.
  auto input = fixture(9);
  input[4] = Peaklist();
  auto const out = run(input, 2);
  ASSERT_EQ(out.peaklists.size(), 9u);
  EXPECT_TRUE(out.peaklists[4].empty());
  // Test 1 only: spectrum 0 (window 1..4) and spectrum 8 (window 4..7, shifted at the newest end).
  EXPECT_TRUE(out.peaklists[0] == input[0]);
  EXPECT_TRUE(out.peaklists[8] == input[8]);
  // Spectrum 2 keeps every row in test 1; test 2 then finds partners only for the feature (the
  // empty spectrum's list offers none).
  EXPECT_TRUE(out.peaklists[2] == expectedAfter(input[2], Treatment::bothTests));
}

}  // namespace
