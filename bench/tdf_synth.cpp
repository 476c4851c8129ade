// bench-deps: tdfsynth qarn-testing
// Frame building, encoding and writing rate of the acquisition generator (peaks per second) at
// 1 and 16 threads, on a fifth of the --large preset (900 frames, a fifth of its features, so the
// same density); reports the peak resident memory of the process.
#include <tdfsynth/generator.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void generateLarge(benchmark::State& state, int compression) {
  tdfsynth::Options o = tdfsynth::Options::large();
  o.frames /= 5;
  o.features /= 5;
  o.mobilityPairs /= 5;
  o.interleavedPairs /= 5;
  o.weakFeatures /= 5;
  o.denseFeatures /= 5;
  o.compressionType = compression;
  o.threads = static_cast<unsigned>(state.range(0));
  double peaks = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    qarn::test_support::TempDir dir("tdf-synth-bench");
    const auto result = tdfsynth::generate(o, dir.path().string() + "/bench.d");
    peaks += static_cast<double>(result.statistics.peaks);
    seconds += result.statistics.seconds;
    state.SetIterationTime(result.statistics.seconds);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peaks_per_s"] = benchmark::Counter(seconds > 0 ? peaks / seconds : 0.0);
  state.counters["peaks"] = benchmark::Counter(peaks / static_cast<double>(state.iterations()));
  state.counters["max_rss_MiB"] = benchmark::Counter(static_cast<double>(usage.ru_maxrss) / 1024.0);
}

void Type2Blocks(benchmark::State& state) { generateLarge(state, 2); }
void Type1Blocks(benchmark::State& state) { generateLarge(state, 1); }

BENCHMARK(Type2Blocks)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Type1Blocks)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
