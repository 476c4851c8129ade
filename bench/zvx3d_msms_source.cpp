// bench-deps: zvx3d-workflow mavo-ioutils qdx2sql qdxsynth mavo-core parameters cppsqlite Boost::filesystem OpenMP::OpenMP_CXX
// MS/MS spectra per second through the 3D workflow's source "MsmsSource" (MSMSDataSource: the
// acquisition opened and checked once, then one spectrum per call through the incremental reader,
// a fresh parameter set per call), beside the incremental reader alone over a sequential reader
// opened the same way, on the same generated run (qdx-synth --large scaled to 6,000 slots with one
// MS/MS spectrum after every MS1 spectrum; QARN_BENCH_QDX_SPECTRA sets another number of slots).
//   Source/Drain   open, check and read every MS/MS spectrum (what one acquisition costs)
//   Source/Open    the first call alone: open, check, first spectrum
//   Reader/Drain   the incremental reader over an opened sequential reader, every spectrum
// The source's time per spectrum is (Drain - Open) / (spectra - 1); compare it with Reader/Drain's.
// OpenMP is limited to one thread after the generation, as the program runs (idle OpenMP workers
// of the generator would otherwise spin beside the reader).
#include <zvx3d/msms_data_source.hpp>

#include <qdx2sql/qdx2sql.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = boost::filesystem;
using qarn::zvx::MSMSDataSource;
using qarn::zvx::Peaklist;

class QuietCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}
};

struct BenchAcquisition {
  fs::path temporary;
  std::string mainFile;

  BenchAcquisition() {
    temporary = fs::temp_directory_path() / fs::unique_path("qarn-bench-msms-source-%%%%-%%%%");
    std::uint32_t slots = 6000;
    if (char const* n = std::getenv("QARN_BENCH_QDX_SPECTRA")) slots = static_cast<std::uint32_t>(std::stoul(n));
    qdxsynth::Options o = qdxsynth::Options::large();
    double const scale = slots / 60000.0;
    o.spectra = slots;
    o.features = static_cast<std::uint32_t>(26000 * scale);
    o.interleavedPairs = static_cast<std::uint32_t>(500 * scale);
    o.weakFeatures = static_cast<std::uint32_t>(1000 * scale);
    o.denseFeatures = static_cast<std::uint32_t>(2000 * scale);
    o.threads = 16;
    fs::path const directory = temporary / "msms.d";
    qdxsynth::generate(o, directory.string());
    omp_set_num_threads(1);
    mainFile = (directory / qdxsynth::kMainFileName).string();
  }
  ~BenchAcquisition() {
    boost::system::error_code ec;
    fs::remove_all(temporary, ec);
  }
};

BenchAcquisition& acquisition() {
  static BenchAcquisition a;
  return a;
}

MSMSDataSource configuredSource(QuietCallback& callback) {
  qarn::mavo::ParameterSet parameters("MsmsSource");
  MSMSDataSource::getParameterDefinition(parameters);
  parameters.setParameterValue("filename", acquisition().mainFile);
  MSMSDataSource source;
  source.setParameters(parameters);
  source.callback = &callback;
  return source;
}

void sourceDrain(benchmark::State& state) {
  QuietCallback callback;
  MSMSDataSource source = configuredSource(callback);
  std::int64_t spectra = 0;
  for (auto _ : state) {
    source.reset();
    while (source.hasMore()) {
      qarn::algorithm::PrecursorInfo precursor;
      Peaklist peaks;
      source.process(std::nullopt, precursor, peaks);
      if (source.deliveredChunk()) ++spectra;
      benchmark::DoNotOptimize(peaks);
    }
  }
  state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(spectra), benchmark::Counter::kIsRate);
  state.counters["spectra"] = static_cast<double>(spectra) / static_cast<double>(state.iterations());
}

void sourceOpen(benchmark::State& state) {
  QuietCallback callback;
  MSMSDataSource source = configuredSource(callback);
  for (auto _ : state) {
    source.reset();
    qarn::algorithm::PrecursorInfo precursor;
    Peaklist peaks;
    source.process(std::nullopt, precursor, peaks);
    benchmark::DoNotOptimize(peaks);
  }
}

void readerDrain(benchmark::State& state) {
  QuietCallback callback;
  std::int64_t spectra = 0;
  qarn::mavo::DummyMetaData const meta;
  for (auto _ : state) {
    state.PauseTiming();
    qarn::io::Qdx2Sql::VariablesPrefs variables;
    variables.selection = 1;
    variables.requestedVariables = {"MSMS_FragmentationMode_Act"};
    qarn::io::Qdx2Sql facade(acquisition().mainFile, {}, variables);
    auto reader = std::make_shared<MSMSDataSource::sequential_reader_type>(std::move(facade), 2, 1);
    qarn::mavo::ParameterSet parameters("");
    MSMSDataSource::incremental_reader_type::getParameterDefinition(parameters);
    parameters.setParameterValue("reader", reader);
    MSMSDataSource::incremental_reader_type incremental("bench");
    incremental.setParameters(parameters);
    incremental.setAlgorithmCallbackInfo(&callback);
    state.ResumeTiming();
    for (;;) {
      qarn::algorithm::PrecursorInfo precursor;
      Peaklist peaks;
      double rt = 0;
      if (!incremental.produce(peaks, rt, precursor, meta)) break;
      ++spectra;
      benchmark::DoNotOptimize(peaks);
    }
  }
  state.counters["spectra/s"] = benchmark::Counter(static_cast<double>(spectra), benchmark::Counter::kIsRate);
}

BENCHMARK(sourceDrain)->Name("Source/Drain")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sourceOpen)->Name("Source/Open")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readerDrain)->Name("Reader/Drain")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
