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
#include "bench_ms_workflow_run.hpp"

#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <qdx2sql/acquisition_queries.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <qarn/test_support/flow_test_nodes.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d>;
using Ms = qarn::zvx::ZorvexMsWorkflow;
using Graph = qarn::test_support::MsWorkflowGraph<Ms, MsResult>;
using JoinedList = boost::mpl::vector<qarn::zvx::zvx3d_ms_nodes::ClusterTable, std::vector<qarn::algorithm::PrecursorInfo>>;

/// The description of the benchmark's acquisition: ZVX3D_MS_BENCH_D or a generated one.
MsInputInfo const& acquisition() {
  static qarn::zvx::bench::BenchAcquisitionFolder const folder(
      "ZVX3D_MS_BENCH_D", "bench-zvx3d-ms", [](std::filesystem::path const& d) {
        qdxsynth::Options o;
        o.spectra = 30000;
        o.features = 2000;
        o.denseFeatures = 200;
        o.noisePeaks = 1000.0;
        o.threads = 0;
        qdxsynth::generate(o, d);
      });
  // The description as the input source gives it for an older-format acquisition: the file,
  // the short name and the spectrum counts that the nodes of "Ms" read (from the cache).
  static MsInputInfo const info = [] {
    std::filesystem::path const& d = folder.path();
    MsInputInfo described;
    described.fileName = (d / qdxsynth::kMainFileName).string();
    described.analysisName = d.filename().string();
    described.dataFormat = qarn::io::DataFormat::qdx;
    described.polarity = "positive";
    // MS1 line spectra of scan mode 0 (the map's rows) and MS/MS spectra of scan mode 2.
    described.numberMsSpectra = static_cast<std::uint64_t>(qarn::io::countSpectraFromQdxFile(described.fileName, 0, 0));
    described.numberMsmsSpectra = static_cast<std::uint64_t>(qarn::io::countSpectraFromQdxFile(described.fileName, 2, 1));
    return described;
  }();
  return info;
}

/// Peak resident set size of the process so far, in MiB.
double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void runMs(benchmark::State& state, bool extraSuccessor) {
  MsInputInfo const info = acquisition();
  double const seconds = qarn::zvx::bench::runMsWorkflow<Ms, MsResult>(state, info, [extraSuccessor](Graph& graph) {
    if (!extraSuccessor) return;
    auto& join = dynamic_cast<qarn::zvx::zvx3d_ms_nodes::DeisotopingJoin&>(graph.ms.getChildByName("<qarn::mavo::Node#5>"));
    auto& keeper = qarn::mavo::addNewChild<qarn::test_support::Collector<JoinedList>>(graph.top, "ClusterTables");
    qarn::mavo::ports_details::makeEdge<0, 0>(&join, &keeper);
  });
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
