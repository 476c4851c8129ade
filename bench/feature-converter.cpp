// bench-deps: zorvex-results
// The conversion of a synthetic deisotoping result (200k features of three isotopes with five
// monoisotopic peaks each) into the compact feature table: features/s, at 1 and 16 threads (each
// thread converts the whole result into its own table).
#include <zorvex/mini_features_converter.hpp>

#include "feature_result_synth.hpp"

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kFeatures = 200000;

bench_results::TimsMap const& result() {
  static bench_results::TimsMap const map = bench_results::makeSyntheticResult(kFeatures, 0, 0);
  return map;
}

void FeatureConverter(benchmark::State& state) {
  bench_results::TimsMap const& map = result();
  qarn::zvx::MiniFeaturesConverter<qarn::zvx::FeatureFinder4d, bench_results::cd::TimsInputClusterTable> const converter;
  for (auto _ : state) {
    qarn::zvx::MiniFeatures4d features;
    qarn::zvx::TriggerPrecursorAssignmentMap assignments;
    converter.process(map, features, assignments);
    benchmark::DoNotOptimize(features);
  }
  state.counters["features/s"] = benchmark::Counter(static_cast<double>(kFeatures),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(FeatureConverter)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(16);

}  // namespace
