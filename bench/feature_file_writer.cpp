// bench-deps: tims-feature-data-access Boost::filesystem
// Rows per second that the ".features" writer stores inside its one transaction: clusters with
// raw peaks on and off, features with their cluster mapping, MS/MS charge states with their peak
// lists. Opening and closing the writer are outside the measured time, except in FullFile, which
// times a whole file from opening to close() (commit and index build included).
#include <qarn/io/timsfeature/tims_feature_writer.hpp>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace qarn::io::timsfeature;

constexpr std::int64_t clusterCount = 10000;
constexpr int peaksPerCluster = 20;
// Integer division gives 3333 features, which map clusters 0 to 9998; rounding down keeps each
// mapped id inside the cluster table.
constexpr std::int64_t featureCount = clusterCount / 3;
// Together 500 * 20 = 10000 charge states and 30000 peaks per iteration.
constexpr int compoundCount = 500;
constexpr int chargeStatesPerCompound = 20;
constexpr int peaksPerChargeState = 3;

/// Writer options whose logger writes nothing, so that the opening line does not fill the output.
TimsFeatureWriterOptions quiet() {
  auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
  impl->name = "bench.FeatureWriter";
  impl->level = qarn::logging::Level::FATAL;
  TimsFeatureWriterOptions options;
  options.logger = qarn::logging::Logger(qarn::logging::Logger::Init{impl});
  return options;
}

/// A file path in a folder of its own, removed at the end.
class BenchFile {
public:
  // The percent signs are replaced by random hex digits, so runs at the same time do not share a
  // folder.
  BenchFile()
      : dir_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("qarn-bench-%%%%-%%%%")) {
    boost::filesystem::create_directories(dir_);
  }
  ~BenchFile() {
    // The overload with an error code reports a failure there instead of throwing, which a
    // destructor must not do.
    boost::system::error_code ec;
    boost::filesystem::remove_all(dir_, ec);
  }
  /// A fresh path for one writer.
  std::string fresh() {
    // Deletes the file of the previous iteration, so each writer starts on an empty path; a
    // missing file is no error. The previous writer has to be closed by then.
    boost::filesystem::remove(path());
    return path();
  }
  std::string path() const { return (dir_ / "bench.features").string(); }

private:
  boost::filesystem::path dir_;
};

// Ids run from 0 without gaps, and m/z rises by 0.1 per cluster, so cluster 10 lies at 301.0.
// makeFeatures relies on both.
ClusterTable makeClusters() {
  ClusterTable table;
  table.reserve(clusterCount);
  for (std::int64_t id = 0; id < clusterCount; ++id) {
    double const mz = 300.0 + 0.1 * static_cast<double>(id);
    RawPeakTable peaks;
    peaks.reserve(peaksPerCluster);
    // The peaks climb in steps of 0.0001 m/z, so the last one is 0.0019 above the cluster and
    // inside its window of 0.01 either way.
    for (int p = 0; p < peaksPerCluster; ++p) peaks.push_back({mz + 1e-4 * p, 60.0 + 0.1 * p, 0.9 + 1e-3 * p, 500.0 + p});
    table.push_back({id, mz, {mz - 0.01, mz + 0.01}, 60.0, {59.0, 61.0}, 0.9, {0.88, 0.92}, 1e5, peaksPerCluster,
                     std::move(peaks)});
  }
  return table;
}

/// Each feature maps three consecutive clusters, the first monoisotopic.
FeatureTable makeFeatures() {
  FeatureTable table;
  table.reserve(featureCount);
  for (std::int64_t id = 0; id < featureCount; ++id) {
    FeatureClusterMappingTable mapping;
    // Feature 2 maps clusters 6, 7 and 8 with intensities 10000, 5000 and about 3333, and flags
    // cluster 6 as monoisotopic.
    for (std::int64_t i = 0; i < 3; ++i) mapping.push_back({3 * id + i, 1e4 / static_cast<double>(i + 1), i == 0});
    // Equals the m/z of the first mapped cluster: feature 2 and cluster 6 both lie at 300.6. The
    // upper bound of mz + 0.4 below also covers the third cluster at mz + 0.2.
    double const mz = 300.0 + 0.3 * static_cast<double>(id);
    table.push_back({id, mz, {mz - 0.01, mz + 0.4}, 60.0, {59.0, 61.0}, 0.9, {0.88, 0.92}, 3e5, 2, std::move(mapping)});
  }
  return table;
}

std::vector<qarn::algorithm::PrecursorInfo> makePrecursors() {
  std::vector<qarn::algorithm::PrecursorInfo> precursors(compoundCount);
  // Numbers start at 1, not 0; ChargeStates refers to its compounds by the same i + 1.
  for (int i = 0; i < compoundCount; ++i) precursors[i].number = static_cast<unsigned long>(i + 1);
  return precursors;
}

// Takes the rows of one iteration and scales them by the iteration count, so it must be called
// after the loop.
void report(benchmark::State& state, char const* name, double rowsPerIteration) {
  state.counters[name] = benchmark::Counter(rowsPerIteration * static_cast<double>(state.iterations()),
                                            benchmark::Counter::kIsRate);
}

void Clusters(benchmark::State& state) {
  bool const withRawPeaks = state.range(0) != 0;
  ClusterTable const clusters = makeClusters();
  BenchFile file;
  for (auto _ : state) {
    state.PauseTiming();
    // The optional lets the writer be created and destroyed at chosen points inside the loop body,
    // both while the clock is stopped.
    std::optional<TimsFeatureWriter> writer(std::in_place, file.fresh(), "/data/bench.d", quiet());
    state.ResumeTiming();
    writer->insertTimsClusters(clusters, withRawPeaks);
    state.PauseTiming();
    // Closing is untimed here, so the figure covers the inserts and not the commit or index build;
    // FullFile includes those.
    writer->close();
    writer.reset();
    // The clock has to run again when the body ends, since the benchmark loop stops it itself
    // after the last iteration.
    state.ResumeTiming();
  }
  report(state, "clusters/s", clusterCount);
  if (withRawPeaks) report(state, "raw_peaks/s", static_cast<double>(clusterCount) * peaksPerCluster);
}
BENCHMARK(Clusters)->ArgName("rawPeaks")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void Features(benchmark::State& state) {
  ClusterTable const clusters = makeClusters();
  FeatureTable const features = makeFeatures();
  BenchFile file;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TimsFeatureWriter> writer(std::in_place, file.fresh(), "/data/bench.d", quiet());
    // The clusters go in first, untimed and without raw peaks, so that the cluster ids in the
    // feature mapping exist in the file.
    writer->insertTimsClusters(clusters, false);
    state.ResumeTiming();
    writer->insertFeature(features);
    state.PauseTiming();
    writer->close();
    writer.reset();
    state.ResumeTiming();
  }
  report(state, "features/s", featureCount);
  // Three mapping rows per feature, 9999 per iteration.
  report(state, "mapping_rows/s", static_cast<double>(featureCount) * 3);
}
BENCHMARK(Features)->UseRealTime()->Unit(benchmark::kMillisecond);

void ChargeStates(benchmark::State& state) {
  // One compound: its peaks and charge states, as the MS/MS output hands them over.
  MsmsPeakTable peaks;
  ChargeStateTable chargeStates;
  // Runs on across the charge states, so peak ids are unique within the compound: charge state 1
  // owns peaks 3, 4 and 5.
  std::uint64_t peakId = 0;
  for (int c = 0; c < chargeStatesPerCompound; ++c) {
    std::vector<std::uint64_t> ids;
    for (int p = 0; p < peaksPerChargeState; ++p) {
      peaks.push_back({peakId, 200.0 + static_cast<double>(peakId), 1e3});
      ids.push_back(peakId++);
    }
    // 200 + 3c is the m/z of the charge state's first peak, and 3e3 the sum of its three
    // intensities. The first id is read before the list is moved away; braces evaluate left to
    // right.
    chargeStates.push_back({200.0 + 3.0 * c, 3e3, 2, ids.front(), std::move(ids)});
  }
  auto const precursors = makePrecursors();
  BenchFile file;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TimsFeatureWriter> writer(std::in_place, file.fresh(), "/data/bench.d", quiet());
    // The compounds are stored before the clock starts, so the numbers 1 to 500 used below are
    // already known to the writer.
    writer->insertPrecursorInformation(precursors);
    state.ResumeTiming();
    for (int i = 0; i < compoundCount; ++i) {
      // The same 20 charge states and 60 peaks are written for each compound; the compound number
      // is what differs between the calls.
      writer->insertChargeStates(chargeStates, peaks, {static_cast<std::uint64_t>(i + 1)});
    }
    state.PauseTiming();
    writer->close();
    writer.reset();
    state.ResumeTiming();
  }
  report(state, "charge_states/s", static_cast<double>(compoundCount) * chargeStatesPerCompound);
  report(state, "msms_peaks/s", static_cast<double>(compoundCount) * static_cast<double>(peaks.size()));
}
BENCHMARK(ChargeStates)->UseRealTime()->Unit(benchmark::kMillisecond);

void FullFile(benchmark::State& state) {
  bool const withRawPeaks = state.range(0) != 0;
  ClusterTable const clusters = makeClusters();
  FeatureTable const features = makeFeatures();
  auto const precursors = makePrecursors();
  BenchFile file;
  for (auto _ : state) {
    // Nothing is paused here, so deleting the old file, opening the writer and destroying it count
    // as well.
    TimsFeatureWriter writer(file.fresh(), "/data/bench.d", quiet());
    writer.insertTimsClusters(clusters, withRawPeaks);
    // Follows the clusters, as in Features, because the mapping refers to their ids.
    writer.insertFeature(features);
    writer.insertPrecursorInformation(precursors);
    writer.close();
  }
  // The clusters are the yardstick, but the time divided by covers the whole file, with features
  // and precursors.
  report(state, "clusters/s", clusterCount);
}
// Wall time is used so that waiting for the disk counts, which CPU time would leave out.
BENCHMARK(FullFile)->ArgName("rawPeaks")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
