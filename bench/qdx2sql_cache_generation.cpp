// bench-deps: qdx2sql qdxsynth calibration-core cppsqlite Boost::filesystem
// The SQLite cache of a large older-format acquisition (qdx-synth --large: about 57,000 spectra,
// all variables): seconds per cache, the cache's size and rows written per second (compare with
// bench-cppsqlite_bound_insert), and the cost of deserialising every spectrum's calibration blob,
// which the generator pays for each spectrum without a reference calibration.
//
// The acquisition is generated once (some tens of seconds) into a temporary folder; set
// QARN_BENCH_QDX_LARGE to the ".d" folder of an earlier `qdx-synth --large` run to reuse it.
#include <qdx2sql/cache_generation.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <calibration-core/serialization/legacy_blob.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

struct LargeAcquisition {
  fs::path temporary;
  fs::path directory;

  LargeAcquisition() {
    if (const char* given = std::getenv("QARN_BENCH_QDX_LARGE")) {
      directory = given;
      return;
    }
    temporary = fs::temp_directory_path() / fs::unique_path("qarn-bench-qdx-%%%%-%%%%");
    directory = temporary / "large.d";
    qdxsynth::Options o = qdxsynth::Options::large();
    o.threads = 8;
    qdxsynth::generate(o, directory.string());
  }
  ~LargeAcquisition() {
    boost::system::error_code ec;
    if (!temporary.empty()) fs::remove_all(temporary, ec);
  }

  fs::path mainFile() const { return directory / "analysis.qdx"; }
  fs::path cacheFile() const { return directory / "bench-cache.sqlite"; }
};

LargeAcquisition& acquisition() {
  static LargeAcquisition a;
  return a;
}

std::unique_ptr<CppSQLite3DB> generate(const LargeAcquisition& a) {
  boost::system::error_code ec;
  fs::remove(a.cacheFile(), ec);
  const int fd = ::open(a.cacheFile().c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create the cache file");
  ::close(fd);
  qarn::io::qdx2sql::VariablesPrefs prefs;
  prefs.selection = qarn::io::qdx2sql::VariablesPrefs::kAllVariables;
  return qarn::io::qdx2sql::generateSQLiteCache(a.mainFile(), a.cacheFile(), prefs);
}

long long count(CppSQLite3DB& db, const char* table) {
  return db.execQuery((std::string("SELECT COUNT(*) FROM ") + table).c_str()).getInt64Field(0);
}

void cacheGeneration(benchmark::State& state) {
  const LargeAcquisition& a = acquisition();
  long long rows = 0;
  long long spectra = 0;
  long long spectrumValues = 0;
  long long segmentValues = 0;
  for (auto _ : state) {
    std::unique_ptr<CppSQLite3DB> db = generate(a);
    state.PauseTiming();
    spectra = count(*db, "Spectra");
    spectrumValues = count(*db, "PerSpectrumVariables");
    segmentValues = count(*db, "PerSegAcqKeyVariables");
    rows = 0;
    for (const char* t : {"Properties", "Spectra", "Steps", "Transformators", "ReferenceTransformators",
                          "AcquisitionKeys", "PerSpectrumVariables", "PerSegAcqKeyVariables", "SupportedVariables",
                          "RequestedVariables", "Info"}) {
      rows += count(*db, t);
    }
    db.reset();
    state.ResumeTiming();
  }
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["values/spectrum"] = static_cast<double>(spectrumValues) / static_cast<double>(spectra);
  state.counters["segment-key values"] = static_cast<double>(segmentValues);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cache MiB"] = static_cast<double>(fs::file_size(a.cacheFile())) / (1024.0 * 1024.0);
  state.SetItemsProcessed(state.iterations() * spectra);
}
BENCHMARK(cacheGeneration)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

/// Every spectrum's own calibration blob deserialised once, as the generator does for spectra
/// without a reference calibration (Fourier-transform acquisitions).
void spectrumBlobDeserialisation(benchmark::State& state) {
  const LargeAcquisition& a = acquisition();
  if (!fs::exists(a.cacheFile())) generate(a);
  std::vector<std::vector<unsigned char>> blobs;
  {
    CppSQLite3DB db;
    db.open(a.cacheFile().string(), CppSQLite3DB::OpenMode::ReadOnly);
    for (CppSQLite3Query q = db.execQuery("SELECT t.Blob FROM Spectra s JOIN Transformators t ON t.Id = s.TransformatorId");
         !q.eof(); q.nextRow()) {
      int length = 0;
      const unsigned char* data = q.getBlobField(0, length);
      blobs.emplace_back(data, data + length);
    }
  }
  for (auto _ : state) {
    for (const auto& blob : blobs) benchmark::DoNotOptimize(qarn::calibration::deserializeFromQdxBlob(blob));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(blobs.size()));
  state.counters["blobs"] = static_cast<double>(blobs.size());
}
BENCHMARK(spectrumBlobDeserialisation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
