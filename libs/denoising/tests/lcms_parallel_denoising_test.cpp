// The batched denoiser against the streaming one: the same tables, retention times and noise
// records, bit for bit, for every stream length around the case boundaries, every batch size,
// after a catch-up in mid-stream and on several threads.
#include <denoising/lcms_online_denoising.hpp>
#include <denoising/lcms_parallel_denoising.hpp>

#include <datastructures/lcms_map.hpp>

#include <oneapi/tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::LCMSOnlineDenoising;
using qarn::algorithm::LcmsParallelDenoising;
using qarn::algorithm::NoiseIntensityDistributionProperties;
using qarn::algorithm::Peaklist;
namespace tags = qarn::algorithm::tags;

using NoiseRecords = std::vector<NoiseIntensityDistributionProperties>;
using Streaming = LCMSOnlineDenoising<Peaklist, float, std::back_insert_iterator<std::vector<Peaklist>>,
                                      std::back_insert_iterator<std::vector<float>>,
                                      std::back_insert_iterator<NoiseRecords>>;

constexpr double kNonRandomFactor = 8.0;
constexpr double kIntensityFactor = 2.0;
constexpr double kIsolationTolerance = 0.02;

struct Emitted {
  std::vector<Peaklist> peaklists;
  std::vector<float> rts;
  NoiseRecords noise;
};

/// Spectrum j of a seeded run: 40 features at fixed m/z (jitter below the isolation tolerance,
/// some missing in some spectra), 12 features drifting by 0.03 m/z per spectrum and 150 random
/// peaks, with intensities spread over two decades so that the intensive-peak limit keeps some
/// random peaks and not others. Spectrum `emptyAt` has no peaks.
std::vector<Peaklist> run(std::size_t count, std::uint32_t seed, std::size_t emptyAt = SIZE_MAX) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> mzRange(100.0, 1000.0);
  std::uniform_real_distribution<double> jitter(-0.004, 0.004);
  std::uniform_real_distribution<double> decades(0.0, 2.0);
  std::vector<double> features(40);
  for (double& f : features) f = mzRange(random);
  std::vector<double> drifting(12);
  for (double& f : drifting) f = mzRange(random);
  std::vector<Peaklist> out;
  for (std::size_t j = 0; j < count; ++j) {
    std::vector<double> mz;
    if (j != emptyAt) {
      for (double f : features)
        if (random() % 8 != 0) mz.push_back(f + jitter(random));
      for (double f : drifting) mz.push_back(f + 0.03 * static_cast<double>(j));
      for (int k = 0; k < 150; ++k) mz.push_back(mzRange(random));
    }
    std::sort(mz.begin(), mz.end());
    Peaklist p;
    for (std::size_t r = 0; r < mz.size(); ++r) {
      auto const intensity = static_cast<float>(10.0 * std::pow(10.0, decades(random)));
      p.push_back(Peaklist::row_type(mz[r], 1000.0 * static_cast<double>(j) + static_cast<double>(r), intensity));
    }
    out.push_back(std::move(p));
  }
  return out;
}

float rtOf(std::size_t j) { return 0.5f * static_cast<float>(j); }

/// The streaming denoiser over the first `submitted` spectra, with finalProcessing when `finish`.
Emitted streaming(std::vector<Peaklist> const& spectra, std::uint32_t n, std::size_t submitted, bool finish,
                  double reachPpm = 0.0) {
  Emitted out;
  Streaming d(qarn::logging::Logger::getLogger("test"), n, kNonRandomFactor, kIntensityFactor, kIsolationTolerance,
              std::back_inserter(out.peaklists), std::back_inserter(out.rts), std::back_inserter(out.noise));
  d.setStructuredReachPpm(reachPpm);
  d.initialize();
  for (std::size_t j = 0; j < submitted; ++j) d.submit(spectra[j], rtOf(j));
  if (finish) d.finalProcessing();
  return out;
}

/// The batched denoiser likewise; without `finish` it catches up after the last submission.
Emitted batched(std::vector<Peaklist> const& spectra, std::uint32_t n, std::size_t submitted, bool finish,
                std::size_t batch, double reachPpm = 0.0) {
  Emitted out;
  LcmsParallelDenoising d(n, kNonRandomFactor, kIntensityFactor, kIsolationTolerance, out.peaklists, out.rts,
                          out.noise, batch);
  d.setStructuredReachPpm(reachPpm);
  d.initialize();
  for (std::size_t j = 0; j < submitted; ++j) d.submit(Peaklist(spectra[j]), rtOf(j));
  if (finish) {
    d.finalProcessing();
  } else {
    d.catchUp();
    EXPECT_EQ(d.emittedSpectra(), out.peaklists.size());
  }
  return out;
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void expectSame(Emitted const& expected, Emitted const& actual) {
  ASSERT_EQ(actual.peaklists.size(), expected.peaklists.size());
  ASSERT_EQ(actual.rts.size(), expected.rts.size());
  ASSERT_EQ(actual.noise.size(), expected.noise.size());
  for (std::size_t j = 0; j < expected.peaklists.size(); ++j) {
    EXPECT_TRUE(actual.peaklists[j] == expected.peaklists[j])
        << "spectrum " << j << ": " << actual.peaklists[j].size() << " peaks, expected "
        << expected.peaklists[j].size();
    EXPECT_EQ(actual.rts[j], expected.rts[j]) << "spectrum " << j;
    auto const& e = expected.noise[j];
    auto const& a = actual.noise[j];
    EXPECT_TRUE(sameBits(a.meanIntensity, e.meanIntensity) && sameBits(a.medianIntensity, e.medianIntensity) &&
                sameBits(a.quantile90Intensity, e.quantile90Intensity))
        << "noise record " << j << ": " << a.meanIntensity << " " << a.medianIntensity << " "
        << a.quantile90Intensity << ", expected " << e.meanIntensity << " " << e.medianIntensity << " "
        << e.quantile90Intensity;
  }
}

TEST(LcmsParallelDenoising, WholeStreamsMatchTheStreamingDenoiser) {
  // Lengths 0 .. 3n + 9 cover the short streams (whole spectra), the start-up tests, the
  // isolation tests and the final re-tests; batch 1 runs every step at once, 4 splits the
  // start-up and final steps across batches, 64 holds whole streams. One stream has an empty
  // spectrum, whose neighbours keep everything and feed no noise.
  for (std::uint32_t n : {1u, 2u, 3u}) {
    for (std::size_t emptyAt : {SIZE_MAX, std::size_t{5}}) {
      auto const spectra = run(3 * n + 10, 11 + n, emptyAt);
      for (std::size_t length = 0; length <= spectra.size(); ++length) {
        auto const expected = streaming(spectra, n, length, true);
        ASSERT_EQ(expected.peaklists.size(), length);
        for (std::size_t batch : {1u, 4u, 64u}) {
          SCOPED_TRACE("n = " + std::to_string(n) + ", length " + std::to_string(length) + ", batch " +
                       std::to_string(batch) + (emptyAt == SIZE_MAX ? "" : ", an empty spectrum"));
          expectSame(expected, batched(spectra, n, length, true, batch));
        }
      }
    }
  }
}

TEST(LcmsParallelDenoising, WithAStructuredReachStreamsStillMatchTheStreamingDenoiser) {
  // 40 lines that recur with a scatter of +-3 ppm, each with a twin 12 ppm above, among 150
  // random peaks: the distance ratio alone takes many of them for noise, a reach of 10 ppm keeps
  // them, in both denoisers alike.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> mzRange(100.0, 1000.0);
  std::uniform_real_distribution<double> scatter(-3.0e-6, 3.0e-6);
  std::vector<double> lines(40);
  for (double& f : lines) f = mzRange(random);
  std::vector<Peaklist> spectra;
  for (std::size_t j = 0; j < 30; ++j) {
    std::vector<double> mz;
    for (double f : lines) {
      mz.push_back(f * (1.0 + scatter(random)));
      mz.push_back(f * (1.0 + 12.0e-6 + scatter(random)));
    }
    for (int k = 0; k < 150; ++k) mz.push_back(mzRange(random));
    std::sort(mz.begin(), mz.end());
    Peaklist p;
    for (std::size_t r = 0; r < mz.size(); ++r) p.push_back(Peaklist::row_type(mz[r], static_cast<double>(r), 10.0f));
    spectra.push_back(std::move(p));
  }
  auto const without = streaming(spectra, 2, spectra.size(), true);
  auto const expected = streaming(spectra, 2, spectra.size(), true, 10.0);
  EXPECT_FALSE(without.peaklists == expected.peaklists) << "the reach keeps no further line of these spectra";
  for (std::size_t batch : {1u, 4u, 64u}) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    expectSame(expected, batched(spectra, 2, spectra.size(), true, batch, 10.0));
  }
}

TEST(LcmsParallelDenoising, ACatchUpEmitsWhatTheStreamingDenoiserHasEmittedSoFar) {
  // What a cancelled map read keeps: after any number of submissions, the same rows.
  auto const spectra = run(20, 5);
  for (std::size_t submitted = 0; submitted <= spectra.size(); ++submitted) {
    SCOPED_TRACE("submitted " + std::to_string(submitted));
    expectSame(streaming(spectra, 2, submitted, false), batched(spectra, 2, submitted, false, 3));
  }
}

TEST(LcmsParallelDenoising, ResultsDoNotDependOnTheThreadCountAndASecondStreamStartsAfresh) {
  auto const first = run(300, 21);
  auto const second = run(40, 22);
  Emitted expected = streaming(first, 2, first.size(), true);
  Emitted const expectedSecond = streaming(second, 2, second.size(), true);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    tbb::task_arena arena(threads);
    Emitted out;
    arena.execute([&] {
      LcmsParallelDenoising d(2, kNonRandomFactor, kIntensityFactor, kIsolationTolerance, out.peaklists, out.rts,
                              out.noise, 16);
      d.initialize();
      for (std::size_t j = 0; j < first.size(); ++j) d.submit(Peaklist(first[j]), rtOf(j));
      d.finalProcessing();
      expectSame(expected, out);
      out = Emitted();
      for (std::size_t j = 0; j < second.size(); ++j) d.submit(Peaklist(second[j]), rtOf(j));
      d.finalProcessing();
      expectSame(expectedSecond, out);
    });
  }
}

}  // namespace
