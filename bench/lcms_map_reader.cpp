// bench-deps: mavo-ioutils qdx2sql qdxsynth parameters qarn-testing OpenMP::OpenMP_CXX
// Reading the LC-MS map of an older-format acquisition (LCMSMapReader over the sequential
// peak-list reader) with and without online denoising, as MS1 spectra per second at 1 and 16
// bodies: one body reads the whole run; 16 bodies each read their own sixteenth of the
// retention-time range at the same time, each through its own facade and reader. Beside it, on
// the same slices, the peak-list reader alone (makeOutputPeaklist of every spectrum, no
// transformation, no map), which is what the map reading starts from: without denoising the map
// reading should stay within 2x of it, and the difference between "Denoised" and "Plain" is the
// denoising share. "PeaklistReaderKeepingLists" keeps the reader's peak lists as the map does
// (about 2 GB for the whole run): its difference to the reader alone is the first touch of
// that memory, which the map reading pays as well. The acquisition: 20,000 MS1 line spectra of about 5,000 peaks each (planted
// noise with the generator's features), f32 line arrays without widths and extras.
#include <io/mavo/algorithms/lcmsmap_reader.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <parameters/parameter_set.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <omp.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using qarn::io::Qdx2Sql;
using qarn::io::mavo::LCMSMapReader;
using qarn::io::mavo::LcmsMapPeaklistReader;

constexpr std::uint32_t kSpectra = 20000;
constexpr double kPeaksPerSpectrum = 5000.0;

/// One generated acquisition (its cache built once) and the retention times of its spectra.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  std::string const& file() const { return file_; }
  /// The retention-time window and the spectrum count of slice `k` of `parts`.
  std::pair<std::pair<double, double>, double> slice(std::size_t k, std::size_t parts) const {
    std::size_t const first = rts_.size() * k / parts;
    std::size_t const last = rts_.size() * (k + 1) / parts;  // exclusive
    double const lower = k == 0 ? 0.0 : (rts_[first - 1] + rts_[first]) / 2;
    double const upper = last == rts_.size() ? 1e300 : (rts_[last - 1] + rts_[last]) / 2;
    return {{lower, upper}, static_cast<double>(last - first)};
  }

 private:
  Data() : dir_("lcms-map-reader-bench") {
    qdxsynth::Options o;
    o.spectra = kSpectra;
    o.msmsPerCycle = 0;
    o.noisePeaks = kPeaksPerSpectrum;
    o.features = 2000;
    o.interleavedPairs = 50;
    o.weakFeatures = 100;
    o.lineLayout = qdxsynth::LineLayout::Float32;
    o.lineWidths = false;
    o.lineExtras = false;
    o.threads = 6;
    auto const result = qdxsynth::generate(o, dir_.path().string() + "/run.d");
    file_ = (result.dDirectory / qdxsynth::kMainFileName).string();
    for (auto const& f : result.truth.frames)
      if (f.msmsType == 0) rts_.push_back(f.time);
    // Builds the cache beside the data once and reads the main file once, outside the
    // measurements, so that the first benchmark does not pay for a cold page cache.
    Qdx2Sql facade(file_, Qdx2Sql::CalibrationPrefs(), variablesPrefs());
    {
      std::ifstream in(file_, std::ios::binary);
      std::vector<char> buffer(1 << 20);
      while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      }
    }
    std::fprintf(stderr, "%zu MS1 spectra, %llu line peaks\n", rts_.size(),
                 static_cast<unsigned long long>(result.statistics.linePeaks));
  }

  qarn::test_support::TempDir dir_;
  std::string file_;
  std::vector<double> rts_;

 public:
  static Qdx2Sql::VariablesPrefs variablesPrefs() {
    Qdx2Sql::VariablesPrefs v;
    v.selection = 1;
    return v;
  }
};

/// Wall time of one thread's work.
class ThreadClock {
 public:
  ThreadClock() : start_(std::chrono::steady_clock::now()) {}
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_;
};

/// "spectra_per_s": the thread's spectra over its own wall time. Google Benchmark sums a
/// counter over the threads, so the figure is the throughput of all threads together (its
/// "Time" column of a multi-threaded run is the wall time divided by the thread count).
void setRate(benchmark::State& state, double sliceSpectra, ThreadClock const& clock) {
  state.counters["spectra_per_s"] = sliceSpectra * static_cast<double>(state.iterations()) / clock.seconds();
}

std::shared_ptr<LcmsMapPeaklistReader> openReader() {
  Qdx2Sql facade(Data::get().file(), Qdx2Sql::CalibrationPrefs(), Data::variablesPrefs());
  return std::make_shared<LcmsMapPeaklistReader>(std::move(facade), std::uint8_t{0}, std::uint8_t{0});
}

void readMap(benchmark::State& state, bool denoising) {
  omp_set_num_threads(1);
  auto const [window, spectra] = Data::get().slice(static_cast<std::size_t>(state.thread_index()),
                                                   static_cast<std::size_t>(state.threads()));
  std::size_t rows = 0;
  ThreadClock const clock;
  for (auto _ : state) {
    qarn::mavo::ParameterSet p("LCMSMapReader");
    LCMSMapReader::getParameterDefinition(p);
    p.setParameterValue("reader", openReader());
    p.setParameterValue("rt_min", window.first);
    p.setParameterValue("rt_max", window.second);
    p.setParameterValue("enableDenoising", denoising);
    p.setParameterValue("trafosWithTemperatureInfo", true);
    LCMSMapReader reader;
    reader.setParameters(p);
    qarn::algorithm::LCMSMap map;
    qarn::io::mavo::NoiseRecords noise;
    qarn::mavo::DummyMetaData meta;
    reader.produce(map, noise, meta);
    rows += map.size();
  }
  benchmark::DoNotOptimize(rows);
  setRate(state, spectra, clock);
}

/// Walks a fresh reader over this thread's slice at every iteration, summing what `perSpectrum`
/// gives for each spectrum of the slice; reports the slice's spectra per second.
template <class PerSpectrum>
void walkSlice(benchmark::State& state, PerSpectrum const& perSpectrum) {
  omp_set_num_threads(1);
  auto const [window, spectra] = Data::get().slice(static_cast<std::size_t>(state.thread_index()),
                                                   static_cast<std::size_t>(state.threads()));
  std::size_t total = 0;
  ThreadClock const clock;
  for (auto _ : state) {
    auto reader = openReader();
    for (; !reader->eof(); reader->nextSpectrum()) {
      double const rt = reader->getRt();
      if (rt < window.first) continue;
      if (rt > window.second) break;
      total += perSpectrum(*reader);
    }
  }
  benchmark::DoNotOptimize(total);
  setRate(state, spectra, clock);
}

/// The peak-list reader alone over the same slice; with `keep` the peak lists are kept (moved
/// into one vector, as the map keeps them), so the figure includes providing fresh memory for
/// all of them, which the map cannot avoid either.
void readPeaklists(benchmark::State& state, bool keep) {
  std::vector<qarn::algorithm::Peaklist> kept;
  if (keep) {
    auto const slice = Data::get().slice(static_cast<std::size_t>(state.thread_index()),
                                         static_cast<std::size_t>(state.threads()));
    kept.reserve(static_cast<std::size_t>(slice.second));
  }
  walkSlice(state, [keep, &kept](LcmsMapPeaklistReader& reader) {
    auto peaklist = reader.makeOutputPeaklist();
    std::size_t const peaks = peaklist.size();
    if (keep) kept.push_back(std::move(peaklist));
    return peaks;
  });
}

/// The per-spectrum transformations alone (temperature-compensated, as the map reads them) over
/// the same slice: the facade builds one for every spectrum.
void readTransformations(benchmark::State& state) {
  walkSlice(state, [](LcmsMapPeaklistReader& reader) -> std::size_t {
    auto const id = static_cast<std::uint64_t>(reader.getSpectrumId());
    return reader.facade().getTransformatorForSpectrum(id, true) ? 1 : 0;
  });
}

void Plain(benchmark::State& state) { readMap(state, false); }
void Denoised(benchmark::State& state) { readMap(state, true); }
void PeaklistReaderAlone(benchmark::State& state) { readPeaklists(state, false); }
void PeaklistReaderKeepingLists(benchmark::State& state) { readPeaklists(state, true); }
void TransformationsAlone(benchmark::State& state) { readTransformations(state); }

BENCHMARK(PeaklistReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Threads(1)->Threads(16);
BENCHMARK(PeaklistReaderKeepingLists)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Threads(1)->Threads(16);
BENCHMARK(TransformationsAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Threads(1)->Threads(16);
BENCHMARK(Plain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Threads(1)->Threads(16);
BENCHMARK(Denoised)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Threads(1)->Threads(16);

}  // namespace
