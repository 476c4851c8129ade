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
#include "bench_ms_workflow_run.hpp"

#include <pelta/velquist_ms_nodes.hpp>
#include <pelta/velquist_ms_workflow.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/flow_test_nodes.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

namespace {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>;
using Ms = qarn::zvx::pelta::VelquistMsWorkflow;
using Graph = qarn::test_support::MsWorkflowGraph<Ms, MsResult>;
using ClusterList = boost::mpl::vector<qarn::zvx::pelta::ms_nodes::ClusterTable>;

/// The description of the benchmark's acquisition: PELTA_MS_BENCH_D or a generated one.
MsInputInfo const& acquisition() {
  static qarn::zvx::bench::BenchAcquisitionFolder const folder(
      "PELTA_MS_BENCH_D", "bench-pelta-ms", [](std::filesystem::path const& d) {
        tdfsynth::Options o;
        o.frames = 600;
        o.scans = 300;
        o.features = 200;
        o.threads = 0;
        tdfsynth::generate(o, d);
      });
  static MsInputInfo const info =
      qarn::test_support::describeAcquisition(folder.path() / "analysis.tdf", "tdf").value_or(MsInputInfo{});
  return info;
}

void runMs(benchmark::State& state, bool extraSuccessor) {
  MsInputInfo const info = acquisition();
  qarn::zvx::bench::runMsWorkflow<Ms, MsResult>(
      state, info,
      [extraSuccessor](Graph& graph) {
        if (!extraSuccessor) return;
        auto& clustering = dynamic_cast<qarn::zvx::pelta::ms_nodes::ClusteringNode&>(graph.ms.getChildByName("Clustering"));
        auto& keeper = qarn::mavo::addNewChild<qarn::test_support::Collector<ClusterList>>(graph.top, "ClusterTables");
        qarn::mavo::ports_details::makeEdge<0, 0>(&clustering, &keeper);
      },
      std::uint64_t{1});
}
void AsBuilt(benchmark::State& state) { runMs(state, false); }
void ExtraClusteringSuccessor(benchmark::State& state) { runMs(state, true); }

BENCHMARK(AsBuilt)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtraClusteringSuccessor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
