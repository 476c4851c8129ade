// The concurrent trace clustering against the one-spectrum-at-a-time run on generated streams
// (equal intensities, windows that touch, traces that drift across m/z gaps, many open clusters
// per lookup task), its errors and cancellation at the same points, and the m/z index it
// searches with against std::lower_bound.
#include <lcms-clustering/detail/concurrent_trace_clustering.hpp>
#include <lcms-clustering/detail/qmr_style_trace_clustering.hpp>
#include <lcms-clustering/detail/spectrum_mz_index.hpp>

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::clustering {
namespace {

using Attr = EmptyAttributeType;
using Batch = OutputPeak<Attr>::ClusterCollection;

struct Stream {
  std::vector<std::vector<double>> mz;
  std::vector<std::vector<float>> intensity;

  InputSpectrum<Attr> at(std::size_t i) const {
    InputSpectrum<Attr> s;
    s.rt = static_cast<float>(i);
    s.mz = mz[i];
    s.intensity = intensity[i];
    return s;
  }
};

struct Tolerance {
  double value;
  bool ppm;
  double operator()(double mz) const { return ppm ? mz / 1e6 * value : value; }
};

/// Traces that start and end at random, drift in m/z and skip spectra, over a few m/z groups
/// separated by gaps that some traces drift across; m/z on a grid of half the tolerance (so
/// windows touch peaks exactly at their ends) and intensities from a few levels (ties).
Stream generate(unsigned seed, std::size_t spectra, std::size_t traces, double tolerance) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Stream s;
  s.mz.resize(spectra);
  s.intensity.resize(spectra);
  double const step = tolerance / 2.0;
  for (std::size_t t = 0; t < traces; ++t) {
    auto const group = static_cast<double>(rng() % 4);
    double mz = 200.0 + group * 50.0 + std::floor(unit(rng) * 0.5 / step) * step;
    double const drift = (unit(rng) < 0.2 ? 1.0 : 0.0) * (unit(rng) < 0.5 ? -step : step);
    std::size_t const first = rng() % spectra;
    std::size_t const length = 1 + rng() % 30;
    for (std::size_t i = first; i < std::min(spectra, first + length); ++i) {
      if (unit(rng) < 0.15) continue;
      s.mz[i].push_back(mz + (unit(rng) < 0.3 ? step : 0.0));
      s.intensity[i].push_back(static_cast<float>(1 + rng() % 4) * 10.0f);
      mz += drift;
    }
  }
  for (std::size_t i = 0; i < spectra; ++i) {
    for (int k = 0; k < 20; ++k) {  // noise
      s.mz[i].push_back(200.0 + unit(rng) * 200.0);
      s.intensity[i].push_back(static_cast<float>(1 + rng() % 3));
    }
    std::vector<std::size_t> order(s.mz[i].size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return s.mz[i][a] < s.mz[i][b]; });
    std::vector<double> mz;
    std::vector<float> intensity;
    for (std::size_t k : order) {
      mz.push_back(s.mz[i][k]);
      intensity.push_back(s.intensity[i][k]);
    }
    s.mz[i] = mz;
    s.intensity[i] = intensity;
  }
  return s;
}

struct Outcome {
  std::vector<Batch> batches;
  std::string error;
};

Outcome serial(Stream const& s, Tolerance tolerance, std::size_t minSize, std::uint64_t allowance, MeanMzUpdate update,
           std::size_t stopAt = SIZE_MAX, TraceRules rules = {}) {
  Outcome run;
  std::size_t next = 0;
  try {
    qmrStyleClustering<Attr>(
        tolerance, minSize, allowance,
        [&]() -> std::optional<InputSpectrum<Attr>> {
          if (next == stopAt) throw std::runtime_error("stopped");
          if (next == s.mz.size()) return std::nullopt;
          return s.at(next++);
        },
        [&](Batch&& batch) { run.batches.push_back(batch); }, update, rules);
  } catch (std::exception const& e) {
    run.error = e.what();
  }
  return run;
}

Outcome concurrent(Stream const& s, Tolerance tolerance, std::size_t minSize, std::uint64_t allowance,
               MeanMzUpdate update, ConcurrentTraceSettings const& settings, std::size_t stopAt = SIZE_MAX,
               int threads = 4, TraceRules rules = {}) {
  Outcome run;
  tbb::task_arena arena(threads);
  arena.execute([&] {
    try {
      concurrentQmrStyleClustering<Attr>(
          tolerance, minSize, allowance, s.mz.size(), [&s](std::size_t i) { return s.at(i); },
          [stopAt](std::size_t i) {
            if (i == stopAt) throw std::runtime_error("stopped");
          },
          [&](Batch&& batch) { run.batches.push_back(batch); }, update, settings, rules);
    } catch (std::exception const& e) {
      run.error = e.what();
    }
  });
  return run;
}

struct Case {
  char const* name;
  Tolerance tolerance;
  std::size_t minSize;
  std::uint64_t allowance;
  MeanMzUpdate update;
  ConcurrentTraceSettings settings;
  int threads = 4;
  TraceRules rules = {};
};

TEST(ConcurrentTraceClustering, PushesTheBatchesOfTheOneByOneRun) {
  // Small chunks and lookup and extension tasks of two clusters, so that
  // every spectrum's lookup and extension and every chunk boundary runs in parallel tasks.
  ConcurrentTraceSettings const fine{3, 1, 2};
  Case const cases[] = {
      {"DaltonWindows", {0.02, false}, 2, 1, MeanMzUpdate::running, fine},
      {"PpmWindows", {80.0, true}, 3, 1, MeanMzUpdate::running, fine},
      {"LongerAllowance", {0.02, false}, 1, 3, MeanMzUpdate::running, fine},
      {"RecomputedMeans", {0.02, false}, 2, 1, MeanMzUpdate::recomputed, fine},
      {"OneSpectrumPerChunkSerialLookup", {0.02, false}, 2, 1, MeanMzUpdate::running, {1, 1u << 30, 1}},
      {"DefaultSettings", {0.02, false}, 2, 1, MeanMzUpdate::running, {}},
      {"OneThread", {0.02, false}, 2, 1, MeanMzUpdate::running, fine, 1},
      // Windows shared: clusters whose windows overlap are extended in order of age in both runs.
      {"SharedWindows", {0.02, false}, 2, 1, MeanMzUpdate::running, fine, 4, {true}},
      {"SharedWindowsDefaultSettings", {0.02, false}, 2, 1, MeanMzUpdate::running, {}, 4, {true}},
      // Hidden spectra bridged: each cluster's count of them depends on the spectrum alone.
      {"HiddenSpectraBridged", {0.02, false}, 2, 1, MeanMzUpdate::running, fine, 4, {false, true}},
      {"SharedWindowsHiddenSpectraBridged", {0.02, false}, 2, 1, MeanMzUpdate::running, fine, 4, {true, true}},
      {"HiddenSpectraBridgedDefaultSettings", {0.02, false}, 2, 1, MeanMzUpdate::running, {}, 4, {true, true}},
  };
  for (Case const& c : cases) {
    for (unsigned seed : {1u, 2u}) {
      Stream const s = generate(seed, 80, 400, c.tolerance(300.0));
      Outcome const expected = serial(s, c.tolerance, c.minSize, c.allowance, c.update, SIZE_MAX, c.rules);
      ASSERT_TRUE(expected.error.empty()) << expected.error;
      std::size_t clusters = 0;
      for (Batch const& b : expected.batches) clusters += b.size();
      EXPECT_GT(clusters, 100u) << c.name;
      if (c.rules.bridgeHiddenSpectra) {
        // The stream has hidden spectra that change the clusters, so both runs must count them.
        TraceRules plain = c.rules;
        plain.bridgeHiddenSpectra = false;
        EXPECT_FALSE(serial(s, c.tolerance, c.minSize, c.allowance, c.update, SIZE_MAX, plain).batches ==
                     expected.batches)
            << c.name;
      }
      Outcome const got =
          concurrent(s, c.tolerance, c.minSize, c.allowance, c.update, c.settings, SIZE_MAX, c.threads, c.rules);
      EXPECT_EQ(got.error, "") << c.name;
      EXPECT_TRUE(got.batches == expected.batches) << c.name << " seed " << seed;
    }
  }
}

TEST(ConcurrentTraceClustering, FailsAndStopsWhereTheOneByOneRunDoes) {
  Tolerance const tolerance{0.02, false};
  ConcurrentTraceSettings const settings{4, 1, 2};
  Stream s = generate(3, 30, 100, 0.02);
  Stream bad = s;
  std::swap(bad.mz[17].front(), bad.mz[17].back());  // descending m/z in spectrum 17
  Stream infinite = s;
  infinite.intensity[6].back() = std::numeric_limits<float>::infinity();
  for (Stream const* stream : {&bad, &infinite}) {
    Outcome const expected = serial(*stream, tolerance, 1, 1, MeanMzUpdate::running);
    EXPECT_NE(expected.error.find("qmrStyleClustering: spectrum #"), std::string::npos) << expected.error;
    Outcome const got = concurrent(*stream, tolerance, 1, 1, MeanMzUpdate::running, settings);
    EXPECT_EQ(got.error, expected.error);
    EXPECT_TRUE(got.batches == expected.batches);
  }
  // Stopping before spectrum k (also before the last batch, k = 30) keeps the batches pushed so far.
  for (std::size_t stop : {std::size_t{0}, std::size_t{9}, std::size_t{30}}) {
    Outcome const expected = serial(s, tolerance, 1, 1, MeanMzUpdate::running, stop);
    Outcome const got = concurrent(s, tolerance, 1, 1, MeanMzUpdate::running, settings, stop);
    EXPECT_EQ(got.error, "stopped");
    EXPECT_EQ(got.batches.size(), stop == 0 ? 0u : stop - 1) << stop;
    EXPECT_TRUE(got.batches == expected.batches) << stop;
  }
  // An empty stream pushes one empty batch.
  Outcome const empty = concurrent(Stream{}, tolerance, 1, 1, MeanMzUpdate::running, settings);
  ASSERT_EQ(empty.batches.size(), 1u);
  EXPECT_TRUE(empty.batches[0].empty());
}

TEST(SpectrumMzIndex, FindsWhatLowerBoundFinds) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> clumped;
  for (int k = 0; k < 200; ++k) clumped.push_back(k < 190 ? 500.0 + k * 1e-12 : 500.0 + k);
  std::vector<double> spread;
  for (int k = 0; k < 300; ++k) spread.push_back(100.0 + unit(rng) * 1900.0);
  std::sort(spread.begin(), spread.end());
  std::vector<std::vector<double>> const spectra = {
      {}, {400.0}, {400.0, 400.0, 400.0}, {-1e300, 1e300}, {1.0, 1.0 + 1e-15, 2.0}, clumped, spread,
  };
  SpectrumMzIndex index;
  for (std::vector<double> const& mz : spectra) {
    index.build(mz);
    std::vector<double> queries = {-inf, inf, nan, -1e308, 1e308, 0.0, 400.0, 1.0, 2.0, 500.0};
    for (double x : mz) {
      queries.push_back(x);
      queries.push_back(std::nextafter(x, -inf));
      queries.push_back(std::nextafter(x, inf));
    }
    for (int k = 0; k < 200; ++k) queries.push_back(50.0 + unit(rng) * 2000.0);
    for (double x : queries) {
      auto const expected = static_cast<std::size_t>(std::lower_bound(mz.begin(), mz.end(), x) - mz.begin());
      EXPECT_EQ(index.lowerBound(mz, x), expected) << "x = " << x << " in " << mz.size() << " values";
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm::clustering
