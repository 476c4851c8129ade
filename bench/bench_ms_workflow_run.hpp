#pragma once

// The whole-run benchmark of an MS sub-workflow "Ms" over one acquisition, shared by the 4D and
// the 3D benchmarks: the acquisition (given or generated) and the timed runs of the graph of
// qarn/test_support/ms_workflow_graph.hpp.

#include <ioutils/ms_input_info.hpp>

#include <qarn/test_support/ms_workflow_graph.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace qarn::zvx::bench {

/// The ".d" folder of a benchmark: the one named by the environment variable `variable`, else
/// "run.d" written by `generate` into a temporary folder that lives as long as this object.
class BenchAcquisitionFolder {
public:
  template <class Generate>
  BenchAcquisitionFolder(char const* variable, char const* prefix, Generate const& generate) {
    if (char const* given = std::getenv(variable)) {
      folder_ = given;
    } else {
      dir_.emplace(prefix);
      folder_ = std::filesystem::path(dir_->path().string()) / "run.d";
      generate(folder_);
    }
  }
  std::filesystem::path const& path() const { return folder_; }

private:
  std::optional<qarn::test_support::TempDir> dir_;
  std::filesystem::path folder_;
};

/// One whole run of "Ms" (a `Workflow` made with `workflowArguments` after its name) over `info`
/// per iteration, with the ".features" file off and the path without recalibration; `extend`
/// may add nodes to each graph before its parameters are set. Sets the counter "features" (of
/// the last run) and skips with an error when a run does not give one MS result. Returns the
/// seconds from the start to the end of the runs, graph construction left out.
template <class Workflow, class Result, class... Args>
double runMsWorkflow(benchmark::State& state, qarn::io::mavo::MsInputInfo const& info,
                     std::function<void(qarn::test_support::MsWorkflowGraph<Workflow, Result>&)> const& extend,
                     Args const&... workflowArguments) {
  std::size_t features = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    qarn::test_support::MsWorkflowGraph<Workflow, Result> graph({info}, workflowArguments...);
    if (extend) extend(graph);
    graph.configure(false);
    auto const start = std::chrono::steady_clock::now();
    graph.execute();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (graph.top.wasAborted() || graph.collector.items().size() != 1)
      state.SkipWithError("the run did not give one MS result");
    else
      features = std::get<0>(graph.collector.items()[0].getData())->featureTable.size();
  }
  state.counters["features"] = static_cast<double>(features);
  return seconds;
}

}  // namespace qarn::zvx::bench
