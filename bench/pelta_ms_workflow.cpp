// bench-deps: pelta-ms-workflow tdfsynth parameters qarn-testing OpenMP::OpenMP_CXX
// One whole run of the 4D MS sub-workflow "Ms" (limit 1) over one acquisition: calibration
// handling (the path without recalibration), frame reading, clustering, deisotoping, conversion
// and gathering (the ".features" file off). The acquisition is the ".d" folder named by the environment variable
// PELTA_MS_BENCH_D, else a generated one of 600 frames (200 MS1 frames of 300 scans).
//
// Two wirings: as built, and with one extra successor on the output of "Clustering" that keeps
// every cluster table until the run ends, so that the deisotoping node can no longer take the
// table over (it reads it and the table stays alive). Run each alone under /usr/bin/time -v
// (--benchmark_filter=AsBuilt or =ExtraClusteringSuccessor) to compare their peak memory.
#include <pelta/velquist_ms_nodes.hpp>
#include <pelta/velquist_ms_workflow.hpp>

#include <ioutils/input_info_source.hpp>
#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/worker_thread_initializer.hpp>
#include <parameters/parameter_set.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/required_defaults.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <omp.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>;
using DescriptionList = boost::mpl::vector<MsInputInfo>;
using Description = qarn::mavo::ItemOf<DescriptionList>;
using ClusterList = boost::mpl::vector<qarn::zvx::pelta::ms_nodes::ClusterTable>;
using ResultList = boost::mpl::vector<MsResult>;

/// The acquisition of the benchmark: PELTA_MS_BENCH_D or a generated one.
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
    if (char const* given = std::getenv("PELTA_MS_BENCH_D")) {
      folder = given;
    } else {
      dir_.emplace("bench-pelta-ms");
      tdfsynth::Options o;
      o.frames = 600;
      o.scans = 300;
      o.features = 200;
      o.threads = 0;
      folder = (std::filesystem::path(dir_->path().string()) / "run.d").string();
      tdfsynth::generate(o, folder);
    }
    qarn::mavo::ParameterSet p("InputInfoSource");
    qarn::io::mavo::InputInfoSource::getParameterDefinition(p);
    p.setParameterValue("filename", (std::filesystem::path(folder) / "analysis.tdf").string());
    p.setParameterValue("dataFormat", std::string("tdf"));
    qarn::io::mavo::InputInfoSource source;
    source.setParameters(p);
    qarn::mavo::DummyMetaData metadata;
    source.produce(info_, metadata);
  }
  std::optional<qarn::test_support::TempDir> dir_;
  MsInputInfo info_;
};

void runMs(benchmark::State& state, bool extraSuccessor) {
  // As the program: one OpenMP thread for the calibration's batch conversions on every thread.
  omp_set_num_threads(1);
  qarn::mavo::setWorkerThreadInitializer([] { omp_set_num_threads(1); });
  MsInputInfo const info = Acquisition::get().info();
  std::size_t features = 0;
  for (auto _ : state) {
    qarn::mavo::TopLevelWorkflow top("Top");
    auto& source = qarn::mavo::addNewChild<qarn::test_support::ItemSource<DescriptionList>>(
        top, "InputInfoSource", std::vector<Description>{Description(std::make_tuple(std::make_shared<MsInputInfo>(info)))});
    auto& ms = qarn::mavo::addNewChild<qarn::zvx::pelta::VelquistMsWorkflow>(top, "Ms", std::uint64_t{1});
    auto& results = qarn::mavo::addNewChild<qarn::test_support::Collector<ResultList>>(top, "Results");
    qarn::mavo::ports_details::makeEdge<0, 0>(&source, &ms);
    qarn::mavo::ports_details::makeEdge<0, 0>(&ms, &results);
    if (extraSuccessor) {
      auto& clustering = dynamic_cast<qarn::zvx::pelta::ms_nodes::ClusteringNode&>(ms.getChildByName("Clustering"));
      auto& keeper = qarn::mavo::addNewChild<qarn::test_support::Collector<ClusterList>>(top, "ClusterTables");
      qarn::mavo::ports_details::makeEdge<0, 0>(&clustering, &keeper);
    }
    qarn::mavo::ParameterSet parameters = top.getParameterDefinition();
    qarn::test_support::setRequiredToDefaults(parameters);
    parameters.setParameterValue("Ms.IsotopeClustersOutput.enable", false);
    parameters.setParameterValue("Ms.Calibration.DecideCalibrationPath.enableRecalibration", false);
    top.setParameters(parameters);
    top.startExecution();
    top.joinAndMaybeRethrow();
    if (top.wasAborted() || results.items().size() != 1) state.SkipWithError("the run did not give one MS result");
    else features = std::get<0>(results.items()[0].getData())->featureTable.size();
  }
  state.counters["features"] = static_cast<double>(features);
}

void AsBuilt(benchmark::State& state) { runMs(state, false); }
void ExtraClusteringSuccessor(benchmark::State& state) { runMs(state, true); }

BENCHMARK(AsBuilt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtraClusteringSuccessor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
