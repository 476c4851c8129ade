// bench-deps: mavo-ioutils tdfsynth
// The QUELF MS/MS reader body over a generated acquisition of about 10^4 precursors, each
// fragmented in 5 QUELF frames of 200 scans (8100 frames of 400,000 index bins): per precursor
// its frames are summed over its scan range, projected, peak-picked and converted to m/z.
// Precursors per second for reading the whole acquisition, at 1 thread and at 16 threads
// (each thread with its own body and reader over the same store).
#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>

#include <mavo/parameters/i_parameterset.hpp>
#include <parameters/parameter_set.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using qarn::io::mavo::MsInputInfo;
using qarn::io::mavo::QuelfReaderConfig;
using qarn::io::mavo::TimsQuelfInputAlgo;

/// The generated acquisition, removed when the program ends.
struct Acquisition {
  std::filesystem::path folder;
  std::filesystem::path d;
  std::size_t precursors = 0;

  Acquisition() {
    folder = std::filesystem::temp_directory_path() / ("quelf-msms-bench-" + std::to_string(::getpid()));
    tdfsynth::Options o;
    o.frames = 8100;
    o.scans = 200;
    o.bins = 400000;
    o.msmsFramesPerCycle = 4;
    o.precursorsPerFrame = 8;
    o.precursorRepeats = 5;
    o.features = 20000;
    o.threads = 0;
    auto const result = tdfsynth::generate(o, folder / "run.d");
    d = result.dDirectory;
    precursors = result.truth.precursors.size();
  }
  ~Acquisition() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Acquisition const& acquisition() {
  static Acquisition const a;
  return a;
}

void BM_ReadAllPrecursors(benchmark::State& state) {
  Acquisition const& a = acquisition();
  MsInputInfo info;
  info.fileName = (a.d / "analysis.tdf").string();
  info.analysisName = a.d.filename().string();
  QuelfReaderConfig config;
  config.selectionMode = 1;
  qarn::mavo::ParameterSet parameters("MsmsSource");
  TimsQuelfInputAlgo::getParameterDefinition(parameters);
  std::size_t read = 0;
  std::size_t peaks = 0;
  for (auto _ : state) {
    TimsQuelfInputAlgo body;
    body.setParameters(parameters);
    read = 0;
    peaks = 0;
    do {
      TimsQuelfInputAlgo::QuelfData item;
      body.process(info, config, item);
      read += body.deliveredPrecursor() ? 1 : 0;
      peaks += item.peaklist.size();
    } while (!body.done());
    benchmark::DoNotOptimize(peaks);
  }
  if (read != a.precursors) state.SkipWithError("not every precursor was read");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * read));
  state.counters["precursors"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgThreads);
  state.counters["peaks/precursor"] =
      benchmark::Counter(static_cast<double>(peaks) / static_cast<double>(read), benchmark::Counter::kAvgThreads);
}

}  // namespace

BENCHMARK(BM_ReadAllPrecursors)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(2);
