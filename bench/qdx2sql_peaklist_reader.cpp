// bench-deps: qdx2sql qdxsynth calibration-core cppsqlite datastructures Boost::filesystem OpenMP::OpenMP_CXX
// Line spectra per second through the older format's sequential peak-list reader, on a generated
// run of 20,000 MS1 line spectra of about 5,000 peaks each (the --large preset of qdx-synth with
// the slots, noise and features scaled so; every 100th spectrum also has a vlc profile), at 1 and
// 16 threads with one facade and reader per thread (OpenMP limited to one thread, as the program
// runs):
//   Read/Map       the LC-MS map reader's table (m/z, index, intensity)
//   Read/Widths    the MS/MS source's table (m/z, intensity, estimated widths in m/z)
//   Arrays/Only    the same spectra's index and intensity arrays read by id through the facade,
//                  without the reader (its queries, m/z conversion and table)
//   Trafo/Build    one m/z transformation per spectrum from the facade (which caches none), as the
//                  reader builds one per m/z column read: its share of Read/Map is Trafo/Build's
//                  time per spectrum over Read/Map's.
// Line blocks are stored uncompressed whatever the acquisition's codec, so the codec does not
// enter these figures; compare the peaks per second ("values/s") with the values per second of
// bench-qdx2sql_codecs, which decodes profiles of 5,000 values.
//
// The run is generated once into a temporary folder (about a minute); QARN_BENCH_QDX_SPECTRA sets
// another number of slots (say 2000 for a quick look), QARN_BENCH_QDX_READER to the ".d" folder of
// an earlier run reuses it.
//
// Arrays/Only is mostly the kernel's copies from the page cache, whose speed on a shared host
// moves by more than half from one minute to the next, while the reader's own work does not: for
// the ratio of Read/Map to Arrays/Only, run --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true, so that every case meets the same mix of moments,
// and compare the medians.
#include <io/sequential-peaklist-reader/qdx.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <omp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace tags = qarn::algorithm::tags;
using qarn::algorithm::Attribute;
using qarn::algorithm::AttributeList;
using qarn::algorithm::TableC;
using qarn::io::Qdx2Sql;

using MapPeaks =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>>;
using WidthPeaks =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>, Attribute<tags::FWHM<tags::MZ>, double>>>;

struct BenchAcquisition {
  fs::path temporary;
  fs::path directory;
  std::uint64_t spectra = 0;
  std::uint64_t peaks = 0;
  /// Line array ids (index, intensity) and spectrum id of every MS1 line spectrum, in reading order.
  struct Ids {
    std::int64_t spectrum;
    std::uint64_t index;
    std::uint64_t intensity;
  };
  std::vector<Ids> ids;

  BenchAcquisition() {
    if (const char* given = std::getenv("QARN_BENCH_QDX_READER")) {
      directory = given;
    } else {
      temporary = fs::temp_directory_path() / fs::unique_path("qarn-bench-qdx-reader-%%%%-%%%%");
      directory = temporary / "reader.d";
      std::uint32_t slots = 20000;
      if (const char* n = std::getenv("QARN_BENCH_QDX_SPECTRA")) slots = static_cast<std::uint32_t>(std::stoul(n));
      qdxsynth::Options o = qdxsynth::Options::large();
      const double scale = slots / 60000.0;
      o.spectra = slots;
      o.msmsPerCycle = 0;
      o.cycleSeconds = 0.6;
      o.features = static_cast<std::uint32_t>(26000 * scale);
      o.interleavedPairs = static_cast<std::uint32_t>(500 * scale);
      o.weakFeatures = static_cast<std::uint32_t>(1000 * scale);
      o.denseFeatures = static_cast<std::uint32_t>(2000 * scale);
      o.noisePeaks = 4980.0;
      o.threads = 16;
      qdxsynth::generate(o, directory.string());
      // The generated files go to disk before anything is timed, so that the kernel's write-back
      // of them does not run during the timed passes.
      ::sync();
    }
    Qdx2Sql facade = open();
    CppSQLite3Query q = facade.getSQLiteDB()->execQuery(
        "SELECT sp.Id, LineIndexId, LineIntensityId FROM Spectra sp JOIN AcquisitionKeys ak ON ak.Id = "
        "sp.AcquisitionKey WHERE LineIndexId NOT NULL AND ak.MsLevel = 0 AND ak.ScanMode = 0 ORDER BY Rt, sp.Id");
    for (; !q.eof(); q.nextRow()) {
      ids.push_back({q.getInt64Field(0), static_cast<std::uint64_t>(q.getInt64Field(1)),
                     static_cast<std::uint64_t>(q.getInt64Field(2))});
    }
    spectra = ids.size();
    for (const Ids& i : ids) peaks += facade.getArrayLength(i.index);
  }
  ~BenchAcquisition() {
    boost::system::error_code ec;
    if (!temporary.empty()) fs::remove_all(temporary, ec);
  }

  Qdx2Sql open() const {
    Qdx2Sql::VariablesPrefs prefs;
    prefs.selection = 1;
    return Qdx2Sql(directory, {}, prefs);
  }
};

BenchAcquisition& acquisition() {
  static BenchAcquisition a;
  return a;
}

void report(benchmark::State& state, double peaksPerPass) {
  const BenchAcquisition& a = acquisition();
  const double spectra = static_cast<double>(state.iterations()) * static_cast<double>(a.spectra);
  state.counters["spectra/s"] = benchmark::Counter(spectra, benchmark::Counter::kIsRate);
  state.counters["values/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * peaksPerPass, benchmark::Counter::kIsRate);
  state.counters["peaks/spectrum"] =
      benchmark::Counter(static_cast<double>(a.peaks) / static_cast<double>(a.spectra), benchmark::Counter::kAvgThreads);
}

template <class Peaks>
void readAll(benchmark::State& state) {
  omp_set_num_threads(1);
  const BenchAcquisition& a = acquisition();
  for (auto _ : state) {
    qarn::io::SequentialPeaklistReaderQDX<Peaks> reader(a.open(), 0, 0);
    std::uint64_t n = 0;
    for (; !reader.eof(); reader.nextSpectrum()) {
      Peaks peaks = reader.makeOutputPeaklist();
      n += peaks.size();
      benchmark::DoNotOptimize(peaks);
    }
    if (n != a.peaks) throw std::runtime_error("read " + std::to_string(n) + " peaks, expected " + std::to_string(a.peaks));
  }
  report(state, static_cast<double>(a.peaks));
}

void arraysOnly(benchmark::State& state) {
  omp_set_num_threads(1);
  const BenchAcquisition& a = acquisition();
  for (auto _ : state) {
    Qdx2Sql facade = a.open();
    std::vector<double> index;
    std::vector<float> intensity;
    std::uint64_t n = 0;
    for (const BenchAcquisition::Ids& i : a.ids) {
      facade.readArrayData(i.index, index);
      facade.readArrayData(i.intensity, intensity);
      n += index.size();
      benchmark::DoNotOptimize(intensity.data());
    }
    if (n != a.peaks) throw std::runtime_error("wrong peak count");
  }
  report(state, static_cast<double>(a.peaks));
}

void trafoBuild(benchmark::State& state) {
  omp_set_num_threads(1);
  const BenchAcquisition& a = acquisition();
  for (auto _ : state) {
    Qdx2Sql facade = a.open();
    // The reader's spectrum query keeps one read transaction open while it reads; so does this.
    CppSQLite3Query open = facade.getSQLiteDB()->execQuery("SELECT Id FROM Spectra");
    for (const BenchAcquisition::Ids& i : a.ids) {
      auto trafo = facade.getTransformatorForSpectrum(static_cast<std::uint64_t>(i.spectrum), false);
      benchmark::DoNotOptimize(trafo.get());
    }
  }
  report(state, static_cast<double>(a.peaks));
}

void setup(const benchmark::State&) { acquisition(); }

}  // namespace

BENCHMARK(readAll<MapPeaks>)->Name("Read/Map")->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(readAll<WidthPeaks>)->Name("Read/Widths")->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(arraysOnly)->Name("Arrays/Only")->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(trafoBuild)->Name("Trafo/Build")->Setup(setup)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMillisecond);
