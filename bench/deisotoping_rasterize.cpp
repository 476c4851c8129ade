// bench-deps: cluster-deisotoping deisotoping-testdata TBB::tbb
// The rasterisation of ion-mobility clusters: calcSplitIdImg on images of 2 and 5 humps of
// 50 x 50 and 200 x 200 pixels (images per second); rasterize on 10^5 generated clusters (humps,
// ghosts, heavy-tailed sizes) in a parallel loop at 1, 4 and 16 threads and in serial mode
// (clusters per second; the pools' peak bytes against the serialised store, and against the
// store plus the stored clusters and raw peaks, which the peak would reach if no record were
// freed before the end), with and without the flat store of raw peaks; deghosting alone on 10^5
// clusters of which 20 % have a ghost copy.
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/memory/pool_statistics.hpp>
#include <cluster-deisotoping/raster/deghosting.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/raster_splitting.hpp>
#include <cluster-deisotoping/raster/rasterize.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <deisotoping-testdata/cluster_table.hpp>
#include <qarn/logging/logger.hpp>

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <memory>
#include <vector>

namespace {

using namespace qarn::algorithm::cluster_deisotoping;
using qarn::algorithm::tags::Peaklist;

// --- splitting ----------------------------------------------------------------------------------

/// `humps` humps of equal width spread along the diagonal of a size x size image, separated by
/// valleys deep enough to split.
OcvMat humpImage(int size, int humps, std::shared_ptr<MemoryAllocator> const& pool) {
  std::vector<qarn::testdata::Hump> list;
  double const step = static_cast<double>(size) / humps;
  double const sigma = step / 5.0;
  for (int k = 0; k < humps; ++k) {
    double const centre = step * (k + 0.5);
    list.push_back({centre, sigma, centre + (k % 2 == 0 ? -sigma : sigma), sigma, 100.0 + 10.0 * k});
  }
  cv::Mat const image = qarn::testdata::humpImage(size, size, list);
  OcvMat pooled(size, size, CV_32F, pool);
  image.copyTo(pooled.mat);
  return pooled;
}

void BM_CalcSplitIdImg(benchmark::State& state) {
  int const humps = static_cast<int>(state.range(0));
  int const size = static_cast<int>(state.range(1));
  auto const pool = std::make_shared<CustomPool>();
  OcvMat const image = humpImage(size, humps, pool);
  OcvMat ids;
  int regions = 0;
  for (auto _ : state) {
    regions = calcSplitIdImg(image, ids, pool, 1.38f, 0.0f);
    benchmark::DoNotOptimize(ids.mat.data);
  }
  state.counters["regions"] = regions;
  state.counters["images/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalcSplitIdImg)->ArgNames({"humps", "size"})->Args({2, 50})->Args({5, 50})->Args({2, 200})->Args({5, 200});

// --- rasterisation --------------------------------------------------------------------------------

constexpr std::size_t kClusters = 100000;

qarn::testdata::ClusterTable const& generated(double ghostFraction) {
  auto make = [](double ghosts) {
    qarn::testdata::ClusterTableSpec spec;
    spec.clusters = kClusters;
    spec.grid.frames = 3000;
    spec.grid.scans = 600;
    spec.humpedFraction = 0.1;
    spec.ghostFraction = ghosts;
    spec.seed = 17;
    return qarn::testdata::makeClusterTable(spec);
  };
  static qarn::testdata::ClusterTable const plain = make(0.05);
  static qarn::testdata::ClusterTable const ghostly = make(0.2);
  return ghostFraction > 0.1 ? ghostly : plain;
}

void fill(StructuredClusterContainer& store, qarn::testdata::ClusterTable const& run) {
  for (auto const& peaks : run.table.getColumn<Peaklist>()) store.add(peaks);
}

std::uint64_t poolBytes(MemoryPool const& pool) {
  std::uint64_t bytes = 0;
  for (MemoryPool::BlockInfo const& block : pool.blocks()) bytes += block.capacity;
  return bytes;
}

qarn::logging::Logger& quietLogger() {
  static qarn::logging::Logger logger = qarn::logging::Logger::getLogger("bench.deisotoping.rasterize");
  return logger;
}

/// threads 0: serial mode on the calling thread; deghost 0: without deghosting; raw 0: without
/// flat store (the raw peaks are not kept).
void BM_Rasterize(benchmark::State& state) {
  int const threads = static_cast<int>(state.range(0));
  bool const raw = state.range(2) != 0;
  qarn::testdata::ClusterTable const& run = generated(0.05);
  ClusterProcessingParams params;
  params.parallelClusterProcessing = threads > 0;
  params.rasterization.timsDeghosting = state.range(1) != 0;
  tbb::task_arena arena(threads > 0 ? threads : 1);
  std::uint64_t storeBytes = 0, peakAbove = 0, containerBytes = 0, flatBytes = 0, stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StructuredClusterContainer store;
    fill(store, run);
    storeBytes = poolBytes(store.pool());
    auto container = std::make_shared<RasterContainer>();
    auto flat = raw ? std::make_shared<FlatClusterContainer>() : nullptr;
    std::uint64_t const before = PoolStatistics::bytes();
    PoolStatistics::resetPeak();
    state.ResumeTiming();

    arena.execute([&] { rasterize(store, container, flat, params, nullptr, quietLogger()); });

    state.PauseTiming();
    peakAbove = PoolStatistics::peakBytes() - (before - storeBytes);
    containerBytes = poolBytes(*container->pool());
    flatBytes = flat ? poolBytes(flat->pool()) : 0;
    stored = container->size();
    container.reset();
    flat.reset();
    state.ResumeTiming();
  }
  state.counters["clusters/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kClusters), benchmark::Counter::kIsRate);
  state.counters["stored"] = static_cast<double>(stored);
  state.counters["input MB"] = static_cast<double>(storeBytes) / 1e6;
  state.counters["peak MB"] = static_cast<double>(peakAbove) / 1e6;
  state.counters["images MB"] = static_cast<double>(containerBytes) / 1e6;
  state.counters["flat MB"] = static_cast<double>(flatBytes) / 1e6;
  state.counters["peak/input"] = static_cast<double>(peakAbove) / static_cast<double>(storeBytes);
  state.counters["peak/(input+result)"] =
      static_cast<double>(peakAbove) / static_cast<double>(storeBytes + containerBytes + flatBytes);
}
BENCHMARK(BM_Rasterize)
    ->ArgNames({"threads", "deghost", "raw"})
    ->ArgsProduct({{0, 1, 4, 16}, {1, 0}, {1}})
    ->Args({0, 0, 0})
    ->Args({16, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_Deghosting(benchmark::State& state) {
  qarn::testdata::ClusterTable const& run = generated(0.2);
  ClusterProcessingParams params;
  params.rasterization.timsDeghosting = false;
  tbb::task_arena arena(16);
  std::size_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StructuredClusterContainer store;
    fill(store, run);
    auto container = std::make_shared<RasterContainer>();
    auto flat = std::make_shared<FlatClusterContainer>();
    arena.execute([&] { rasterize(store, container, flat, params, nullptr, quietLogger()); });
    before = container->size();
    state.ResumeTiming();

    deghosting(container, flat, 1.0f, nullptr);

    state.PauseTiming();
    after = container->size();
    container.reset();
    flat.reset();
    state.ResumeTiming();
  }
  state.counters["clusters/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * before), benchmark::Counter::kIsRate);
  state.counters["clusters"] = static_cast<double>(before);
  state.counters["removed"] = static_cast<double>(before - after);
}
BENCHMARK(BM_Deghosting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
