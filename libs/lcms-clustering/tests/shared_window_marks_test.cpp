// The division of a spectrum's peak positions into blocks that no window crosses, and the
// extension of the open clusters by blocks on parallel tasks against the oldest-first loop on
// inputs where the order matters: chains of overlapping windows, equal intensities, empty and
// touching windows.
#include <lcms-clustering/detail/concurrent_trace_clustering.hpp>
#include <lcms-clustering/detail/qmr_style_trace_clustering.hpp>
#include <lcms-clustering/detail/trace_extension_blocks.hpp>

#include <tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace qarn::algorithm::clustering {
namespace {

using Attr = EmptyAttributeType;
using Window = std::array<std::size_t, 2>;

TEST(TraceExtensionBlocks, NoWindowCrossesABlockBoundary) {
  struct Case {
    char const* name;
    std::size_t peaks;
    std::vector<Window> windows;
    std::size_t blocks;
    std::size_t expectedBlocks;
  };
  Case const cases[] = {
      {"NoPeaks", 0, {{0, 0}}, 4, 1},
      {"EmptyAndSinglePeakWindows", 8, {{3, 3}, {5, 4}, {2, 3}, {7, 8}}, 4, 4},
      {"OneWindowOverAll", 8, {{0, 8}}, 4, 1},
      {"ChainOverAll", 9, {{0, 3}, {2, 5}, {4, 7}, {6, 9}}, 3, 1},
      {"TouchingWindowsLeaveCuts", 9, {{0, 3}, {3, 6}, {6, 9}}, 3, 3},
      {"ChainPushesTheCutsUp", 12, {{0, 2}, {1, 3}, {2, 5}, {3, 7}}, 4, 4},  // cuts 7, 8, 9
      {"MoreBlocksThanPeaks", 3, {}, 10, 3},
  };
  TraceExtensionBlocks blocks;
  for (Case const& c : cases) {
    blocks.reset(c.peaks);
    for (Window const& w : c.windows) blocks.markWindow(w[0], std::max(w[0], w[1]));
    blocks.divide(c.blocks);
    std::size_t const count = blocks.blockCount();
    EXPECT_EQ(count, c.expectedBlocks) << c.name;
    EXPECT_EQ(blocks.blockBegin(0), 0u) << c.name;
    EXPECT_EQ(blocks.blockBegin(count), c.peaks) << c.name;
    for (std::size_t b = 1; b <= count; ++b) {
      if (c.peaks > 0) {
        EXPECT_LT(blocks.blockBegin(b - 1), blocks.blockBegin(b)) << c.name;
      }
      for (Window const& w : c.windows)
        EXPECT_FALSE(w[0] < blocks.blockBegin(b) && blocks.blockBegin(b) < w[1]) << c.name << " block " << b;
    }
  }
}

struct Tolerance {
  double value;
  double operator()(double) const { return value; }
};

/// A spectrum on a grid of `step` with gaps, intensities from three levels (ties), and open
/// clusters seeded at random m/z over and beside it (windows that overlap in chains, hold no
/// peak or lie outside the spectrum), some with a second peak that moves their mean.
struct Scene {
  std::vector<double> mz;
  std::vector<float> intensity;
  std::vector<OpenCluster<Attr>> open;

  Scene(unsigned seed, std::size_t peaks, std::size_t clusters, double step) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double x = 100.0;
    for (std::size_t k = 0; k < peaks; ++k) {
      x += step * (unit(rng) < 0.1 ? 6.0 : 1.0);
      mz.push_back(x);
      intensity.push_back(static_cast<float>(1 + rng() % 3));
    }
    for (std::size_t c = 0; c < clusters; ++c) {
      OpenCluster<Attr> cluster;
      double const at = 100.0 + (unit(rng) * 1.2 - 0.1) * (x - 100.0);
      cluster.add(OutputPeak<Attr>{0, at, static_cast<float>(1 + rng() % 2), {}});
      if (unit(rng) < 0.3) cluster.add(OutputPeak<Attr>{1, at + step * unit(rng), 1.0f, {}});
      open.push_back(cluster);
    }
  }

  InputSpectrum<Attr> spectrum() const {
    InputSpectrum<Attr> s;
    s.mz = mz;
    s.intensity = intensity;
    return s;
  }
};

TEST(TraceExtensionBlocks, ParallelExtensionTakesThePeaksOfTheOldestFirstLoop) {
  struct Case {
    char const* name;
    double tolerance;  // in grid steps
    ConcurrentTraceSettings settings;
  };
  Case const cases[] = {
      {"IsolatedWindows", 0.3, {1, 1, 1, 1}},
      {"ChainsOfOverlappingWindows", 1.6, {1, 1, 3, 1}},
      {"WideWindows", 5.0, {1, 1, 2, 4}},
      {"BelowTheParallelBound", 1.6, {1, 1u << 30, 1, 1}},
  };
  double const step = 0.01;
  tbb::task_arena arena(8);
  for (Case const& c : cases) {
    Tolerance const tolerance{c.tolerance * step};
    for (unsigned seed : {1u, 2u, 3u}) {
      Scene const scene(seed, 300, 400, step);
      InputSpectrum<Attr> const s = scene.spectrum();

      TraceClusteringState<Attr> expected;
      expected.open = scene.open;
      expected.available.assign(s.mz.size(), 1);
      for (OpenCluster<Attr>& cluster : expected.open) {
        double const mean = cluster.meanMz(expected.meanUpdate);
        auto const lo = std::lower_bound(s.mz.begin(), s.mz.end(), mean - tolerance(mean)) - s.mz.begin();
        auto const hi = std::lower_bound(s.mz.begin(), s.mz.end(), mean + tolerance(mean)) - s.mz.begin();
        extendCluster(cluster, s, expected.available, static_cast<std::size_t>(lo), static_cast<std::size_t>(hi), 2);
      }

      PreparedTraceSpectrum prepared;
      prepared.prepare(s, 2);
      TraceClusteringState<Attr> got;
      got.open = scene.open;
      std::vector<std::array<std::uint32_t, 2>> windows;
      TraceExtensionBlocks blocks;
      arena.execute([&] {
        trace_detail::continueClustersIndexed(s, prepared, got, windows, blocks, tolerance, 2, c.settings);
      });

      std::size_t extended = 0;
      for (std::size_t k = 0; k < expected.open.size(); ++k) {
        EXPECT_EQ(got.open[k].peaks, expected.open[k].peaks) << c.name << " seed " << seed << " cluster " << k;
        extended += expected.open[k].peaks.back().spectrum == 2 ? 1 : 0;
      }
      EXPECT_EQ(got.available, expected.available) << c.name << " seed " << seed;
      // Some clusters take a peak, others find theirs taken or their window empty.
      EXPECT_GT(extended, 20u) << c.name;
      EXPECT_LT(extended, expected.open.size()) << c.name;
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm::clustering
