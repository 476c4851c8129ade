// bench-deps: zorvex-results Boost::filesystem
// The ".features" writer node on a synthetic result of 200k features (600k member clusters and
// 50k clusters of no feature), with 20 raw peaks per cluster (13 million) written or not: one
// whole call per iteration, from removing the old file to the rename of the closed new one.
// Counters: features/s, rows/s (cluster, feature, mapping and raw-peak rows) and the file size.
// FeatureWriterNodeReference writes a result of the reference 4D acquisition's size (15k
// features, 45k member clusters and 40k clusters of no feature, no raw peaks), a file that the
// writer's page cache holds whole, several times.
#include <zorvex/feature_writer.hpp>

#include "feature_result_synth.hpp"

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/filesystem.hpp>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

constexpr std::size_t kFeatures = 200000;
constexpr std::size_t kUnassigned = 50000;
constexpr std::size_t kPeaksPerCluster = 20;

constexpr std::size_t kReferenceFeatures = 15000;
constexpr std::size_t kReferenceUnassigned = 40000;

bench_results::TimsMap const& result() {
  static bench_results::TimsMap const map = bench_results::makeSyntheticResult(kFeatures, kUnassigned, kPeaksPerCluster);
  return map;
}

bench_results::TimsMap const& referenceResult() {
  static bench_results::TimsMap const map =
      bench_results::makeSyntheticResult(kReferenceFeatures, kReferenceUnassigned, kPeaksPerCluster);
  return map;
}

void writeFiles(benchmark::State& state, bench_results::TimsMap const& map, std::size_t features, bool rawPeaks) {
  boost::filesystem::path const dir =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zorvex-bench-%%%%-%%%%");
  boost::filesystem::create_directories(dir);
  qarn::io::mavo::MsInputInfo info;
  info.fileName = (dir / "analysis.tdf").string();
  info.analysisName = "bench.d";

  using Body = qarn::zvx::FeatureWriter<bench_results::cd::TimsInputClusterTable>;
  qarn::mavo::ParameterSet parameters("IsotopeClustersOutput");
  Body::getParameterDefinition(parameters);
  parameters.setParameterValue("enable", true);
  parameters.setParameterValue("writeRawPeaks", rawPeaks);
  parameters.setParameterValue("allParameters", std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}});
  Body body;
  body.setParameters(parameters);
  qarn::mavo::DummyMetaData meta;
  auto const precursors = bench_results::makeSyntheticPrecursors(map);

  for (auto _ : state) body.consume(info, map, precursors, meta);
  body.commit();  // the file takes its name

  std::size_t const clusters = map.m_componentTable->size();
  double const rows = static_cast<double>(clusters + features + 3 * features + (rawPeaks ? clusters * kPeaksPerCluster : 0));
  state.counters["features/s"] = benchmark::Counter(static_cast<double>(features), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["fileMB"] =
      static_cast<double>(boost::filesystem::file_size(dir / "bench.d.features")) / (1024.0 * 1024.0);
  boost::system::error_code ec;
  boost::filesystem::remove_all(dir, ec);
}

void FeatureWriterNode(benchmark::State& state) {
  writeFiles(state, result(), kFeatures, state.range(0) != 0);
}

void FeatureWriterNodeReference(benchmark::State& state) {
  writeFiles(state, referenceResult(), kReferenceFeatures, false);
}

BENCHMARK(FeatureWriterNodeReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FeatureWriterNode)->ArgName("rawPeaks")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
