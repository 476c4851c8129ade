// bench-deps: chemicaltools
// Cost of building the element table (built-in data, normalisation, pure-isotope atoms), and of
// the lookups the formula and pattern code make, from 1 and 16 threads: the lookups share the
// table's reader/writer lock, so these show what the lock costs under contention.
#include <chemicaltools/perio_tab.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

using qarn::algorithm::PerioTab;

PerioTab& table() {
  static PerioTab t = [] {
    PerioTab built;
    built.InitPerioTab();
    return built;
  }();
  return t;
}

void BM_InitPerioTab(benchmark::State& state) {
  for (auto _ : state) {
    PerioTab t;
    t.InitPerioTab();
    benchmark::DoNotOptimize(t.size());
  }
}
BENCHMARK(BM_InitPerioTab)->Unit(benchmark::kMillisecond);

void BM_GetConstElement(benchmark::State& state) {
  std::array<std::string, 6> const symbols{"C", "H", "N", "O", "S", "^13C"};
  PerioTab const& t = table();
  std::size_t i = 0;
  for (auto _ : state) {
    auto e = t.GetConstElement(symbols[i++ % symbols.size()]);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetConstElement)->Threads(1)->Threads(16)->UseRealTime();

void BM_GetConstElementsForAtomicNumber(benchmark::State& state) {
  PerioTab const& t = table();
  for (auto _ : state) {
    auto elements = t.GetConstElementsForAtomicNumber(6);
    benchmark::DoNotOptimize(elements);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetConstElementsForAtomicNumber)->Threads(1)->Threads(16)->UseRealTime();

}  // namespace
