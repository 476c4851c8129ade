// Moving the survivors of deghosting into new containers: on several threads the containers must
// come out as on one (order, images, records), whatever run borders the kept positions cross,
// the old containers must give everything up, and progress and cancellation must behave as on
// one thread.
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/survivor_move.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"
#include "rasterize_test_support.hpp"

#include <oneapi/tbb/task_arena.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::ClusterSpec;
using test::RasterClusterFixture;

/// `n` clusters of different image sizes and m/z, cluster i with sequence number i, and a flat
/// store whose record i holds 1 + i % 4 peaks of intensity i.
struct MoveRun {
  std::shared_ptr<RasterContainer> from = std::make_shared<RasterContainer>();
  std::shared_ptr<FlatClusterContainer> flat = std::make_shared<FlatClusterContainer>();
  std::shared_ptr<RasterContainer> to = std::make_shared<RasterContainer>();
  std::shared_ptr<FlatClusterContainer> toFlat = std::make_shared<FlatClusterContainer>();

  MoveRun(RasterClusterFixture const& f, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      ClusterSpec spec;
      spec.intensity = {std::vector<float>(1 + i % 5, static_cast<float>(10 + i % 97))};
      if (i % 3 == 0) spec.intensity.push_back(std::vector<float>(1 + i % 5, 5.0f));
      spec.mzCenter = 400.0 + static_cast<double>(i) * 0.01;
      spec.mobOffset = i % 11;
      spec.rtOffset = i % 7;
      spec.sequenceNumber = i;
      from->store(f.pooled(spec));
      StoreTable peaks;
      for (std::size_t k = 0; k <= i % 4; ++k)
        peaks.push_back(StoreTable::row_type(1.0f + static_cast<float>(k), 1.0f, 500.0 + static_cast<double>(k),
                                             static_cast<float>(i)));
      flat->append(peaks);
    }
  }

  void move(int threads, std::vector<bool> const& keep, bool withFlat = true,
            qarn::mavo::IAlgorithmCallback const* callback = nullptr) {
    FlatClusterContainer* const source = withFlat ? flat.get() : nullptr;
    FlatClusterContainer* const target = withFlat ? toFlat.get() : nullptr;
    tbb::task_arena(threads).execute(
        [&] { moveSurvivors(*from, source, keep, *to, target, callback, 0.61, 0.04); });
  }
};

/// The kept positions of a pattern: every position i for which `kept(i)` holds.
std::vector<bool> pattern(std::size_t n, std::function<bool(std::size_t)> const& kept) {
  std::vector<bool> keep(n);
  for (std::size_t i = 0; i < n; ++i) keep[i] = kept(i);
  return keep;
}

TEST(MoveSurvivors, OnSeveralThreadsTheContainersAreThoseOfOneThread) {
  // Sizes around the runs that the threads take up (64 positions) and patterns whose kept
  // stretches begin and end inside runs and across their borders.
  struct Case {
    std::size_t n;
    char const* name;
    std::function<bool(std::size_t)> kept;
  };
  std::vector<Case> const cases{
      {65, "one past a run, all kept", [](std::size_t) { return true; }},
      {200, "none kept", [](std::size_t) { return false; }},
      {323, "scattered", [](std::size_t i) { return (i * 7) % 5 != 0; }},
      {323, "stretches across run borders", [](std::size_t i) { return (i / 50) % 2 == 0; }},
      {640, "only the last of each run", [](std::size_t i) { return i % 64 == 63; }},
  };
  RasterClusterFixture const f;
  for (Case const& c : cases) {
    std::vector<bool> const keep = pattern(c.n, c.kept);
    std::size_t const kept = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
    MoveRun serial(f, c.n);
    serial.move(1, keep);
    ASSERT_EQ(serial.to->size(), kept) << c.name;
    // The kept clusters in position order, each with its own record.
    std::vector<std::uint64_t> expected;
    for (std::size_t i = 0; i < c.n; ++i)
      if (keep[i]) expected.push_back(i);
    std::vector<std::uint64_t> sequence;
    for (RasterCluster const* cluster : serial.to->clusters()) sequence.push_back(cluster->sequenceNumber());
    EXPECT_EQ(sequence, expected) << c.name;
    std::vector<std::string> const clusters = test::describe(*serial.to);
    std::vector<std::string> const records = test::describe(*serial.toFlat);
    for (int threads : {2, 3, 8}) {
      MoveRun parallel(f, c.n);
      parallel.move(threads, keep);
      EXPECT_EQ(test::describe(*parallel.to), clusters) << c.name << ", " << threads << " threads";
      EXPECT_EQ(test::describe(*parallel.toFlat), records) << c.name << ", " << threads << " threads";
      // Everything of the old containers went back to their pools.
      EXPECT_EQ(std::count(parallel.from->clusters().begin(), parallel.from->clusters().end(), nullptr),
                static_cast<std::ptrdiff_t>(c.n));
      EXPECT_TRUE(parallel.from->pool()->blocks().empty()) << c.name << ", " << threads << " threads";
      EXPECT_TRUE(parallel.flat->pool().blocks().empty()) << c.name << ", " << threads << " threads";
    }
  }
}

TEST(MoveSurvivors, WithoutFlatStoresOnlyTheClustersMove) {
  RasterClusterFixture const f;
  std::vector<bool> const keep = pattern(300, [](std::size_t i) { return i % 3 != 1; });
  MoveRun serial(f, 300);
  serial.move(1, keep, false);
  for (int threads : {1, 8}) {
    MoveRun run(f, 300);
    run.move(threads, keep, false);
    EXPECT_EQ(test::describe(*run.to), test::describe(*serial.to)) << threads << " threads";
    EXPECT_EQ(run.toFlat->size(), 0u);
    EXPECT_EQ(run.flat->size(), 300u) << "the flat store not given stays untouched";
  }
}

TEST(MoveSurvivors, ProgressIsThatOfOneThreadAndACancellationThrows) {
  RasterClusterFixture const f;
  std::size_t const n = 20001;
  std::vector<bool> const keep = pattern(n, [](std::size_t i) { return i % 2 == 0; });
  std::vector<double> const expected{0.61, 0.61 + 0.04 * 10000.0 / n, 0.61 + 0.04 * 20000.0 / n};
  for (int threads : {1, 8}) {
    MoveRun run(f, n);
    test::ProgressCallback const callback;
    run.move(threads, keep, true, &callback);
    EXPECT_EQ(callback.progress(), expected) << threads << " threads";
    // Every position on one thread, every run of 64 on several.
    EXPECT_EQ(callback.polls(), threads == 1 ? n : (n + 63) / 64) << threads << " threads";
    EXPECT_EQ(run.to->size(), (n + 1) / 2);
  }
  for (int threads : {1, 8}) {
    MoveRun run(f, 1000);
    test::ProgressCallback const callback(threads == 1 ? 300 : 5);
    EXPECT_THROW(run.move(threads, pattern(1000, [](std::size_t) { return true; }), true, &callback),
                 CancelRequested)
        << threads << " threads";
    EXPECT_LT(std::count(run.from->clusters().begin(), run.from->clusters().end(), nullptr), 1000)
        << "stopped before the end, " << threads << " threads";
  }
}

TEST(MoveSurvivors, MismatchedInputsAreRefused) {
  RasterClusterFixture const f;
  MoveRun run(f, 3);
  EXPECT_EQ(test::messageOf<std::logic_error>([&] { run.move(1, std::vector<bool>(2, true)); }),
            "in moveSurvivors: sizes don't match");
  EXPECT_EQ(test::messageOf<std::logic_error>([&] {
              moveSurvivors(*run.from, run.flat.get(), std::vector<bool>(3, true), *run.to, nullptr, nullptr, 0.0, 1.0);
            }),
            "in moveSurvivors: one flat store without the other");
  EXPECT_EQ(run.from->size(), 3u);
  EXPECT_EQ(std::count(run.from->clusters().begin(), run.from->clusters().end(), nullptr), 0);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
