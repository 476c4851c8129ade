// bench-deps: cluster-deisotoping
// The raster data of one ion-mobility cluster: clusters per second when a small (about 10 RT ×
// 20 mobility × 100 m/z cells) and a large (about 50 × 100 × 400 cells) cluster are binned onto
// the raster and filtered into their intensity and m/z images, with the buffers from a thread's
// recycling pool as in the rasterisation; and the bytes the images and cubes take from that pool
// per cluster (requested, and the most held at once).
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/raster/raster_data.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qarn::algorithm::cluster_deisotoping;

/// A CustomPool that counts the bytes asked of it and the bytes held at once.
class CountingPool : public MemoryAllocator {
public:
  void* alloc(std::size_t size) override {
    void* p = m_pool.alloc(size);
    requested += size;
    live += size;
    peak = std::max(peak, live);
    m_sizes.emplace_back(p, size);
    return p;
  }
  void free(void* p) override {
    auto const it = std::find_if(m_sizes.begin(), m_sizes.end(), [p](auto const& e) { return e.first == p; });
    if (it != m_sizes.end()) {
      live -= it->second;
      m_sizes.erase(it);
    }
    m_pool.free(p);
  }

  std::size_t requested = 0;
  std::size_t live = 0;
  std::size_t peak = 0;

private:
  CustomPool m_pool;
  std::vector<std::pair<void*, std::size_t>> m_sizes;
};

template <class T>
Raster1D<T> evenAxis(T lower, T width, int count) {
  Raster1D<T> axis;
  axis.lowerBound = lower;
  for (int k = 1; k <= count; ++k) axis.upperBounds.push_back(lower + width * static_cast<T>(k));
  return axis;
}

/// One cluster over nRt × nMob × nMz raster cells of two frames, two spectra and two m/z
/// spacings each (voxel size 2): every frame holds 2·nMob spectra, each with `peaksPerSpectrum`
/// peaks spread over the cluster's m/z cells.
struct Workload {
  StructuredClusterContainer store;
  Raster raster;
  std::size_t peaks = 0;

  Workload(int nRt, int nMob, int nMz, int peaksPerSpectrum) {
    raster.rt = evenAxis(0.0f, 1.0f, nRt + 4);
    raster.mob = evenAxis(0.6f, 0.002f, nMob + 4);
    raster.mz = evenAxis(500.0, 0.01, nMz + 4);
    raster.voxelSzRt = 2;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> mz(500.015, 500.005 + 0.01 * nMz);
    std::uniform_real_distribution<float> intensity(10.0f, 5000.0f);
    StoreTable table;
    for (int frame = 0; frame < 2 * nRt; ++frame) {
      float const rt = 1.25f + 0.5f * static_cast<float>(frame);
      // Descending mobility within a frame, as the store takes them.
      for (int spectrum = 2 * nMob - 1; spectrum >= 0; --spectrum) {
        float const mobility = 0.6025f + 0.001f * static_cast<float>(spectrum);
        for (int k = 0; k < peaksPerSpectrum; ++k) table.push_back({rt, mobility, mz(random), intensity(random)});
      }
    }
    peaks = table.size();
    store.add(table);
  }
};

void run(benchmark::State& state, Workload const& work) {
  auto pool = std::make_shared<CountingPool>();
  TimsRasterizationParams const params;
  std::size_t clusters = 0;
  for (auto _ : state) {
    RasterData const data(work.store.reader(0), work.raster, pool, params, false);
    benchmark::DoNotOptimize(data.m_intensImg.mat.data);
    ++clusters;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(clusters));
  state.counters["clusters/s"] = benchmark::Counter(static_cast<double>(clusters), benchmark::Counter::kIsRate);
  state.counters["peaks"] = static_cast<double>(work.peaks);
  state.counters["poolBytes/cluster"] = static_cast<double>(pool->requested) / static_cast<double>(clusters);
  state.counters["poolPeakBytes"] = static_cast<double>(pool->peak);
}

void BM_RasterDataSmallCluster(benchmark::State& state) {
  static Workload const work(10, 20, 100, 3);
  run(state, work);
}
BENCHMARK(BM_RasterDataSmallCluster)->Unit(benchmark::kMicrosecond);

void BM_RasterDataLargeCluster(benchmark::State& state) {
  static Workload const work(50, 100, 400, 4);
  run(state, work);
}
BENCHMARK(BM_RasterDataLargeCluster)->Unit(benchmark::kMillisecond);

}  // namespace
