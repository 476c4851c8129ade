// bench-deps: cluster-deisotoping
// Raster-cluster queries per second, as the deisotoping searches ask them: getPointAt at random
// retention times and mobilities inside a cluster, intensityInWindow over a random mobility
// window at a random retention time (capped), and calcCorrelation of two clusters that overlap by
// half on both axes. On 1000 pooled clusters of a small (10 retention-time × 20 mobility cells)
// and a large (50 × 100) size with random intensities and m/z offsets.
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/raster_data.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qarn::algorithm::cluster_deisotoping;
using qarn::algorithm::ClosedInterval;

// Must stay even: clusters are made and compared in pairs (0, 1), (2, 3) up to (998, 999).
constexpr int kClusters = 1000;

// A cell is stored only by its upper bound, so cell k reaches from the bound before it (lowerBound
// for k = 0) to upperBounds[k]. Each bound is computed from `lower` rather than from its
// neighbour, so rounding errors don't add up over 2000 cells.
Raster1D<float> evenAxis(float lower, float width, int count) {
  Raster1D<float> axis;
  axis.lowerBound = lower;
  for (int k = 1; k <= count; ++k) axis.upperBounds.push_back(lower + width * static_cast<float>(k));
  return axis;
}

/// 1000 clusters of rows × cols cells spread over a raster of 2000 × 1000 cells; cluster 2k + 1
/// overlaps cluster 2k by half its rows and columns.
struct Clusters {
  std::shared_ptr<Raster const> raster;
  std::shared_ptr<CustomPool> work = std::make_shared<CustomPool>();
  RasterContainer container;
  int rows;
  int cols;

  Clusters(int rows_, int cols_) : rows(rows_), cols(cols_) {
    auto r = std::make_shared<Raster>();
    r->rt = evenAxis(0.0f, 1.0f, 2000);
    r->mob = evenAxis(0.5f, 0.001f, 1000);
    r->voxelSzRt = 2;
    raster = r;
    TimsRasterizationParams params;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> intensity(0.0f, 1000.0f), offset(-0.01f, 0.01f);
    // Leaves room for the shifted partner. With 10 rows the start is at most 1980, the partner
    // then starts at 1985 and ends at 1995, still inside the 2000 cells.
    std::uniform_int_distribution<int> rtStart(0, 2000 - 2 * rows), mobStart(0, 1000 - 2 * cols);
    for (int i = 0; i < kClusters; ++i) {
      // Starts from a default-constructed reader; the images, offsets and m/z centre are then set
      // by hand, all before the data is moved into the cluster.
      RasterData data(StructuredClusterReader(), *raster, work, params, false);
      data.m_intensImg = OcvMat(rows, cols, CV_32F, work);
      data.m_mzImg = OcvMat(rows, cols, CV_32F, work);
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
          // Two separate draws: the first empties about a fifth of the cells, the second gives the
          // value of the others, which can therefore still lie below 200.
          data.m_intensImg.mat.at<float>(y, x) = intensity(random) < 200.0f ? 0.0f : intensity(random);
          data.m_mzImg.mat.at<float>(y, x) = offset(random);
        }
      if (i % 2 == 0) {
        data.m_rtOffset = static_cast<std::uint64_t>(rtStart(random));
        data.m_mobOffset = static_cast<std::uint64_t>(mobStart(random));
      } else {
        // Reads the partner's offsets back from the container, so clusters have to be stored in
        // index order. Half a shift on both axes leaves a quarter of the cells in common: 5 × 10
        // of 10 × 20.
        RasterCluster const& previous = *container[static_cast<std::size_t>(i - 1)];
        data.m_rtOffset = previous.rtOffset() + static_cast<std::uint64_t>(rows / 2);
        data.m_mobOffset = previous.mobOffset() + static_cast<std::uint64_t>(cols / 2);
      }
      data.m_mzCenter = 500.0 + i;
      container.store(RasterCluster(std::move(data), work, params, raster, static_cast<std::uint64_t>(i)));
    }
  }

  RasterCluster const& operator[](int i) const { return *container[static_cast<std::size_t>(i)]; }
};

// The first call builds both sizes, whichever is asked for, and later calls reuse them. The
// benchmarks call it ahead of their timed loops to keep that cost out of the measurement.
Clusters const& clusters(int size) {
  static Clusters const small(10, 20);
  static Clusters const large(50, 100);
  return size == 0 ? small : large;
}

void BM_GetPointAt(benchmark::State& state) {
  Clusters const& c = clusters(static_cast<int>(state.range(0)));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<std::pair<int, Point2D>> queries;
  for (int q = 0; q < 4096; ++q) {
    // Neighbouring queries go to different clusters, so the loop doesn't keep hitting the same
    // images.
    int const i = q % kClusters;
    ClosedInterval<float> const rt = c[i].getIntervalRt(false), mob = c[i].getIntervalMob(false);
    queries.push_back({i, Point2D{rt.lower + unit(random) * (rt.upper - rt.lower),
                                  mob.lower + unit(random) * (mob.upper - mob.lower)}});
  }
  std::size_t k = 0;
  for (auto _ : state) {
    // The mask replaces a modulo and works only while the number of queries is 4096, a power of
    // two.
    auto const& [i, point] = queries[k++ & 4095];
    benchmark::DoNotOptimize(c[i].getPointAt(point, 0.0f));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_IntensityInWindow(benchmark::State& state) {
  Clusters const& c = clusters(static_cast<int>(state.range(0)));
  std::mt19937 random(13);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<std::pair<int, Box3D>> queries;
  for (int q = 0; q < 4096; ++q) {
    int const i = q % kClusters;
    ClosedInterval<float> const rt = c[i].getIntervalRt(false), mob = c[i].getIntervalMob(false);
    float const t = rt.lower + unit(random) * (rt.upper - rt.lower);
    float const m0 = mob.lower + unit(random) * (mob.upper - mob.lower);
    // Drawn from what is left above m0, so the window is never reversed or outside the cluster.
    // With both draws at 0.5 it covers the third quarter of the mobility range.
    float const m1 = m0 + unit(random) * (mob.upper - m0);
    double const mz = c[i].getMzCentroid();
    queries.push_back({i, Box3D{{t, t}, {mz - 0.01, mz + 0.01}, ClosedInterval<float>(m0, m1)}});
  }
  std::size_t k = 0;
  for (auto _ : state) {
    auto const& [i, box] = queries[k++ & 4095];
    benchmark::DoNotOptimize(c[i].intensityInWindow(box, 500.0f));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CalcCorrelation(benchmark::State& state) {
  Clusters const& c = clusters(static_cast<int>(state.range(0)));
  DeisotopingParameters params;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c[i].calcCorrelation(c[i + 1], params));
    // Steps by two so that i stays even and i + 1 is its overlapping partner; after 998 it wraps
    // to 0. A step of one would also pair unrelated clusters, which mostly don't overlap.
    i = (i + 2) % kClusters;
  }
  state.SetItemsProcessed(state.iterations());
}

// The argument reaches clusters() through state.range(0): 0 picks the small clusters, 1 the large
// ones.
BENCHMARK(BM_GetPointAt)->Arg(0)->Arg(1)->ArgName("large");
BENCHMARK(BM_IntensityInWindow)->Arg(0)->Arg(1)->ArgName("large");
BENCHMARK(BM_CalcCorrelation)->Arg(0)->Arg(1)->ArgName("large");

}  // namespace
