// bench-deps: cluster-deisotoping
// The deisotoping memory pool and cluster stores: pool allocations with their frees per second
// from 1 and 16 threads sharing one pool (the system allocator as reference), and peaks per
// second when 10^6 peaks of ion-mobility clusters are written to the structured store and read
// back (stepping through the records, as whole tables, and into the flat store).
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qarn::algorithm::cluster_deisotoping;

// --- pool -------------------------------------------------------------------------------------

constexpr std::size_t kWindow = 256;  // live records per thread

std::unique_ptr<MemoryPool> sharedPool;

/// Record sizes of 20 to 300 bytes, the same sequence in every run.
std::vector<std::size_t> const& recordSizes() {
  static std::vector<std::size_t> const sizes = [] {
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> size(20, 300);
    std::vector<std::size_t> s(4096);
    for (auto& v : s) v = size(random);
    return s;
  }();
  return sizes;
}

/// One iteration: one allocation and the free of the oldest of the thread's live records, which
/// are written to as stores write their records.
template <class Alloc, class Free>
void rollingWindow(benchmark::State& state, Alloc alloc, Free release) {
  auto const& sizes = recordSizes();
  std::vector<void*> live(kWindow, nullptr);
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 101;
  for (auto _ : state) {
    std::size_t const slot = next % kWindow;
    release(live[slot]);
    std::size_t const size = sizes[next % sizes.size()];
    void* p = alloc(size);
    static_cast<unsigned char*>(p)[0] = 1;
    static_cast<unsigned char*>(p)[size - 1] = 2;
    live[slot] = p;
    ++next;
  }
  for (void* p : live) release(p);
  state.SetItemsProcessed(state.iterations());
}

void BM_PoolAllocFree(benchmark::State& state) {
  // Thread 0 makes the pool before the timed loop, which every thread enters together; each
  // thread picks it up at its first allocation.
  if (state.thread_index() == 0) sharedPool = std::make_unique<MemoryPool>();
  MemoryPool* pool = nullptr;
  rollingWindow(
      state,
      [&](std::size_t size) {
        if (pool == nullptr) pool = sharedPool.get();
        return pool->alloc(size);
      },
      [&](void* p) {
        if (p != nullptr) pool->free(p);
      });
}
BENCHMARK(BM_PoolAllocFree)->Threads(1)->Threads(16)->UseRealTime();

void BM_SystemMallocFree(benchmark::State& state) {
  rollingWindow(
      state, [](std::size_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_SystemMallocFree)->Threads(1)->Threads(16)->UseRealTime();

// --- stores -----------------------------------------------------------------------------------

constexpr std::size_t kPeaks = 1'000'000;

/// 10^6 peaks in clusters of 10 frames × 5 spectra × 2 peaks, each in the order the structured
/// store needs (ascending retention time, descending mobility within a frame).
std::vector<StoreTable> const& clusters() {
  static std::vector<StoreTable> const tables = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> intensity(10.0f, 1e5f);
    std::uniform_real_distribution<double> mzJitter(-0.01, 0.01);
    std::vector<StoreTable> all;
    std::size_t made = 0;
    for (int c = 0; made < kPeaks; ++c) {
      StoreTable table;
      table.reserve(100);
      double const mz = 300.0 + 0.37 * c;
      float const rt0 = 60.0f + 0.01f * static_cast<float>(c % 1000);
      for (int frame = 0; frame < 10; ++frame) {
        for (int spectrum = 0; spectrum < 5; ++spectrum) {
          for (int peak = 0; peak < 2; ++peak) {
            table.push_back({rt0 + 0.1f * static_cast<float>(frame), 1.2f - 0.002f * static_cast<float>(spectrum),
                             mz + mzJitter(random), intensity(random)});
          }
        }
      }
      made += table.size();
      all.push_back(std::move(table));
    }
    return all;
  }();
  return tables;
}

std::unique_ptr<StructuredClusterContainer> filledStore() {
  auto store = std::make_unique<StructuredClusterContainer>();
  for (auto const& table : clusters()) store->add(table);
  return store;
}

void BM_StructuredStoreWrite(benchmark::State& state) {
  auto const& tables = clusters();
  for (auto _ : state) {
    StructuredClusterContainer store;
    for (auto const& table : tables) store.add(table);
    benchmark::DoNotOptimize(store.record(store.size() - 1));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPeaks));
}
BENCHMARK(BM_StructuredStoreWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StructuredStoreStepThrough(benchmark::State& state) {
  auto const store = filledStore();
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t i = 0; i < store->size(); ++i) {
      StructuredClusterReader reader = store->reader(i);
      for (int step = reader.next(); step != StructuredClusterReader::kEnd; step = reader.next()) {
        if (step != StructuredClusterReader::kSpectrum) continue;
        for (std::size_t j = 0; j < reader.mzRange().size(); ++j)
          sum += reader.mzRange()[j] * reader.intensityRange()[j];
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPeaks));
}
BENCHMARK(BM_StructuredStoreStepThrough)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StructuredStoreReadTables(benchmark::State& state) {
  auto const store = filledStore();
  for (auto _ : state) {
    std::size_t rows = 0;
    for (std::size_t i = 0; i < store->size(); ++i) rows += store->read(i).size();
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPeaks));
}
BENCHMARK(BM_StructuredStoreReadTables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlatStoreAppendAndRead(benchmark::State& state) {
  auto const store = filledStore();
  for (auto _ : state) {
    FlatClusterContainer flat;
    for (std::size_t i = 0; i < store->size(); ++i) {
      StructuredClusterReader reader = store->reader(i);
      flat.append(reader);
    }
    PackedRange<float> rt, mobility, intensity;
    PackedRange<double> mz;
    double sum = 0.0;
    for (std::size_t i = 0; i < flat.size(); ++i) {
      flat.getRanges(i, rt, mobility, mz, intensity);
      for (std::size_t j = 0; j < rt.size(); ++j) sum += rt[j] + mobility[j] + mz[j] * intensity[j];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPeaks));
}
BENCHMARK(BM_FlatStoreAppendAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
