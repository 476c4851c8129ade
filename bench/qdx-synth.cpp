// bench-deps: qdxsynth qarn-testing
// Spectrum building, encoding and writing rate of the older-format acquisition generator (spectra
// per second) at 1 and 16 threads, on a tenth of the --large preset (6,000 spectra of thousands of
// line peaks, a tenth of its features so the density is the same, a profile every 100 spectra),
// once per codec; reports line peaks per second, the bytes written and the peak resident memory.
#include <qdxsynth/generator.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

void generateTenth(benchmark::State& state, qdxsynth::Codec codec) {
  qdxsynth::Options o = qdxsynth::Options::large();
  o.spectra /= 10;
  o.features /= 10;
  o.interleavedPairs /= 10;
  o.weakFeatures /= 10;
  o.denseFeatures /= 10;
  o.codec = codec;
  o.threads = static_cast<unsigned>(state.range(0));
  double spectra = 0.0, peaks = 0.0, bytes = 0.0, seconds = 0.0;
  for (auto _ : state) {
    qarn::test_support::TempDir dir("qdx-synth-bench");
    const auto r = qdxsynth::generate(o, dir.path().string() + "/bench.d");
    spectra += static_cast<double>(r.statistics.spectra);
    peaks += static_cast<double>(r.statistics.linePeaks);
    bytes += static_cast<double>(r.statistics.mainBytes + r.statistics.indexBytes + r.statistics.extraBytes);
    seconds += r.statistics.seconds;
    state.SetIterationTime(r.statistics.seconds);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["spectra_per_s"] = benchmark::Counter(seconds > 0 ? spectra / seconds : 0.0);
  state.counters["line_peaks_per_s"] = benchmark::Counter(seconds > 0 ? peaks / seconds : 0.0);
  state.counters["spectra"] = benchmark::Counter(spectra / iterations);
  state.counters["MiB"] = benchmark::Counter(bytes / iterations / (1024.0 * 1024.0));
  state.counters["max_rss_MiB"] = benchmark::Counter(static_cast<double>(usage.ru_maxrss) / 1024.0);
}

void Vlc(benchmark::State& state) { generateTenth(state, qdxsynth::Codec::Vlc); }
void Vli2(benchmark::State& state) { generateTenth(state, qdxsynth::Codec::Vli2); }
void Zlib(benchmark::State& state) { generateTenth(state, qdxsynth::Codec::Zlib); }

BENCHMARK(Vlc)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Vli2)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Zlib)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
