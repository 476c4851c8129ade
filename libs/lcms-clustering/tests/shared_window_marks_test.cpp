// The marks of the peak positions that more than one window holds, and the extension of the
// open clusters on parallel tasks (those with a shared position after them, oldest first)
// against the oldest-first loop on inputs where the order matters: chains of overlapping
// windows, equal intensities, empty and touching windows.
#include <lcms-clustering/detail/concurrent_trace_clustering.hpp>
#include <lcms-clustering/detail/qmr_style_trace_clustering.hpp>
#include <lcms-clustering/detail/shared_window_marks.hpp>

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

TEST(SharedWindowMarks, MarksThePositionsOfMoreThanOneWindow) {
  struct Case {
    char const* name;
    std::size_t peaks;
    std::vector<Window> windows;
    std::vector<bool> shared;  // per window
  };
  Case const cases[] = {
      {"NoPeaks", 0, {{0, 0}}, {false}},
      {"DisjointAndTouching", 9, {{0, 3}, {3, 6}, {7, 9}}, {false, false, false}},
      {"SamePeakTwice", 5, {{2, 3}, {2, 3}, {4, 5}}, {true, true, false}},
      {"ChainSharesItsEnds", 9, {{0, 3}, {2, 5}, {4, 7}, {8, 9}}, {true, true, true, false}},
      {"EmptyWindowInsideAnother", 6, {{1, 4}, {2, 2}}, {false, false}},
      {"NestedWindows", 6, {{0, 6}, {2, 3}}, {true, true}},
  };
  SharedWindowMarks marks;
  for (Case const& c : cases) {
    marks.reset(c.peaks);
    for (Window const& w : c.windows) marks.record(w[0], w[1]);
    for (std::size_t k = 0; k < c.windows.size(); ++k)
      EXPECT_EQ(marks.shared(c.windows[k][0], c.windows[k][1]), c.shared[k]) << c.name << " window " << k;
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

TEST(SharedWindowMarks, ParallelExtensionTakesThePeaksOfTheOldestFirstLoop) {
  struct Case {
    char const* name;
    double tolerance;  // in grid steps
    ConcurrentTraceSettings settings;
  };
  Case const cases[] = {
      {"IsolatedWindows", 0.3, {1, 1, 1}},
      {"ChainsOfOverlappingWindows", 1.6, {1, 1, 3}},
      {"WideWindows", 5.0, {1, 1, 2}},
      {"BelowTheParallelBound", 1.6, {1, 1u << 30, 1}},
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
      SharedWindowMarks marks;
      arena.execute([&] {
        trace_detail::continueClustersIndexed(s, prepared, got, windows, marks, tolerance, 2, c.settings);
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
