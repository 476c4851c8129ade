// bench-deps: zvx3d-ms-workflow qdx2sql qdxsynth parameters qarn-testing OpenMP::OpenMP_CXX
// One whole run of the LC-MS MS sub-workflow "Ms" over one older-format acquisition: map reading,
// calibration handling (the path without recalibration), subset, clustering, deisotoping,
// conversion and gathering (the ".features" file and the density view off). The acquisition is
// the ".d" folder named by the environment variable ZVX3D_MS_BENCH_D, else a generated one of
// 30,000 slots (10,000 MS1 line spectra of about 1,100 peaks).
//
// Counters: MS1 spectra per second of the whole run and the process's peak resident set size so
// far. Two wirings: as built, and with one extra successor on the join before
// "ClusterDeisotoping" that keeps every joined cluster table until the run ends, so that
// deisotoping can no longer take the table over (it reads it and the table stays alive). Run each
// alone (--benchmark_filter=AsBuilt or =ExtraDeisotopingJoinSuccessor) to compare their peak
// memory.
#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <qdx2sql/acquisition_queries.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/worker_thread_initializer.hpp>
#include <parameters/parameter_set.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/required_defaults.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <omp.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d>;
using DescriptionList = boost::mpl::vector<MsInputInfo>;
using Description = qarn::mavo::ItemOf<DescriptionList>;
using JoinedList = boost::mpl::vector<qarn::zvx::zvx3d_ms_nodes::ClusterTable, std::vector<qarn::algorithm::PrecursorInfo>>;
using ResultList = boost::mpl::vector<MsResult>;

/// The acquisition of the benchmark: ZVX3D_MS_BENCH_D or a generated one.
class Acquisition {
 public:
  static Acquisition& get() {
    static Acquisition acquisition;
    return acquisition;
  }
  MsInputInfo const& info() const { return info_; }

 private:
  Acquisition() {
    std::string folder;
    if (char const* given = std::getenv("ZVX3D_MS_BENCH_D")) {
      folder = given;
    } else {
      dir_.emplace("bench-zvx3d-ms");
      qdxsynth::Options o;
      o.spectra = 30000;
      o.features = 2000;
      o.denseFeatures = 200;
      o.noisePeaks = 1000.0;
      o.threads = 0;
      folder = (std::filesystem::path(dir_->path().string()) / "run.d").string();
      qdxsynth::generate(o, folder);
    }
    // The description as the input source gives it for an older-format acquisition: the file,
    // the short name and the spectrum counts that the nodes of "Ms" read (from the cache).
    std::filesystem::path const d(folder);
    info_.fileName = (d / qdxsynth::kMainFileName).string();
    info_.analysisName = d.filename().string();
    info_.dataFormat = qarn::io::DataFormat::qdx;
    info_.polarity = "positive";
    // MS1 line spectra of scan mode 0 (the map's rows) and MS/MS spectra of scan mode 2.
    info_.numberMsSpectra = static_cast<std::uint64_t>(qarn::io::countSpectraFromQdxFile(info_.fileName, 0, 0));
    info_.numberMsmsSpectra = static_cast<std::uint64_t>(qarn::io::countSpectraFromQdxFile(info_.fileName, 2, 1));
  }
  std::optional<qarn::test_support::TempDir> dir_;
  MsInputInfo info_;
};

/// Peak resident set size of the process so far, in MiB.
double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void runMs(benchmark::State& state, bool extraSuccessor) {
  // As the program: one OpenMP thread for the calibration's batch conversions on every thread.
  omp_set_num_threads(1);
  qarn::mavo::setWorkerThreadInitializer([] { omp_set_num_threads(1); });
  MsInputInfo const info = Acquisition::get().info();
  std::size_t features = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    qarn::mavo::TopLevelWorkflow top("Top");
    auto& source = qarn::mavo::addNewChild<qarn::test_support::ItemSource<DescriptionList>>(
        top, "InputInfoSource", std::vector<Description>{Description(std::make_tuple(std::make_shared<MsInputInfo>(info)))});
    auto& ms = qarn::mavo::addNewChild<qarn::zvx::ZorvexMsWorkflow>(top, "Ms");
    auto& results = qarn::mavo::addNewChild<qarn::test_support::Collector<ResultList>>(top, "Results");
    qarn::mavo::ports_details::makeEdge<0, 0>(&source, &ms);
    qarn::mavo::ports_details::makeEdge<0, 0>(&ms, &results);
    if (extraSuccessor) {
      auto& join = dynamic_cast<qarn::zvx::zvx3d_ms_nodes::DeisotopingJoin&>(ms.getChildByName("<qarn::mavo::Node#5>"));
      auto& keeper = qarn::mavo::addNewChild<qarn::test_support::Collector<JoinedList>>(top, "ClusterTables");
      qarn::mavo::ports_details::makeEdge<0, 0>(&join, &keeper);
    }
    qarn::mavo::ParameterSet parameters = top.getParameterDefinition();
    qarn::test_support::setRequiredToDefaults(parameters);
    parameters.setParameterValue("Ms.IsotopeClustersOutput.enable", false);
    parameters.setParameterValue("Ms.Calibration.DecideCalibrationPath.enableRecalibration", false);
    top.setParameters(parameters);
    auto const start = std::chrono::steady_clock::now();
    top.startExecution();
    top.joinAndMaybeRethrow();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (top.wasAborted() || results.items().size() != 1) state.SkipWithError("the run did not give one MS result");
    else features = std::get<0>(results.items()[0].getData())->featureTable.size();
  }
  state.counters["features"] = static_cast<double>(features);
  state.counters["ms1_spectra"] = static_cast<double>(info.numberMsSpectra);
  state.counters["ms1_spectra_per_s"] =
      seconds > 0.0 ? static_cast<double>(info.numberMsSpectra) * static_cast<double>(state.iterations()) / seconds : 0.0;
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

void AsBuilt(benchmark::State& state) { runMs(state, false); }
void ExtraDeisotopingJoinSuccessor(benchmark::State& state) { runMs(state, true); }

BENCHMARK(AsBuilt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtraDeisotopingJoinSuccessor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
