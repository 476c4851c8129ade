#pragma once

// The test run of an MS sub-workflow "Ms" (see ms_workflow_graph.hpp): the run's log, its events
// and its file outputs completed as the program's top-level workflow completes them; and the
// generated acquisitions the tests run it over.

#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/ms_workflow_graph.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/workflow.hpp>
#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qarn::test_support {

/// A generated acquisition "<name>.d" in a fresh temporary folder, what the generator reports
/// about it (a `Generated` with the member `dDirectory`) and its description as the graph's
/// input source makes it (a test failure when it makes none).
template <class Generated>
struct GeneratedAcquisition {
  TempDir dir;
  Generated generated;
  qarn::io::mavo::MsInputInfo info;

  /// `generate` writes the acquisition into the folder it is given; `mainFile` names the file of
  /// the folder that the description is made from, `dataFormat` its format ("tdf" or "qdx").
  template <class Generate>
  GeneratedAcquisition(std::string const& prefix, std::string const& name, Generate const& generate,
                       std::string const& mainFile, std::string const& dataFormat)
      : dir(prefix), generated(generate(std::filesystem::path(dir.path().string()) / (name + ".d"))) {
    std::optional<qarn::io::mavo::MsInputInfo> described = describeAcquisition(generated.dDirectory / mainFile, dataFormat);
    if (described) info = *described;
    else ADD_FAILURE() << "no description of " << generated.dDirectory;
  }

  /// The ".features" file that "IsotopeClustersOutput" writes beside the acquisition.
  std::filesystem::path featuresFile() const {
    return generated.dDirectory / (generated.dDirectory.filename().string() + ".features");
  }
};

/// Completes the file output of the serial sink `name` (a `SinkNode`) of `ms` as the program's
/// top-level workflow does: commit after a complete run, discard after an aborted one; nothing
/// when the sink never made its body.
template <class SinkNode>
void completeFileOutput(qarn::mavo::Workflow& ms, std::string const& name, bool aborted) {
  auto& sink = dynamic_cast<SinkNode&>(ms.getChildByName(name));
  if (!sink.hasBody()) return;
  if (aborted) sink.getBody()->body->discard();
  else sink.getBody()->body->commit();
}

/// MsWorkflowGraph with a test's run: `FileOutputs` are the serial sink nodes of "Ms" whose files
/// wait under temporary names until the run is completed, named by the constructor's `outputs`.
template <class Workflow, class Result, class... FileOutputs>
class MsWorkflowRun : public MsWorkflowGraph<Workflow, Result> {
public:
  using FileOutputNames = std::array<char const*, sizeof...(FileOutputs)>;

  /// The events of the runs so far, by path below "Top".
  std::vector<std::string> events;

  template <class... Args>
  MsWorkflowRun(FileOutputNames const& outputs, std::vector<qarn::io::mavo::MsInputInfo> const& infos,
                Args&&... workflowArguments)
      : MsWorkflowGraph<Workflow, Result>(infos, std::forward<Args>(workflowArguments)...), outputs_(outputs) {}

  /// Runs the graph with the ".features" file on or off and the path without recalibration
  /// unless `adjust` changes it; completes the file outputs; returns the run's log.
  std::string run(bool writeFeatures = true, std::function<void(qarn::mavo::ParameterSet&)> const& adjust = {}) {
    this->configure(writeFeatures, adjust);
    std::string const log = capturedLog([this] {
      this->execute();
      completeOutputs(std::index_sequence_for<FileOutputs...>{});
    });
    while (auto event = this->top.tryPopEventQueue()) events.push_back(event->getPathName());
    return log;
  }

private:
  template <std::size_t... I>
  void completeOutputs(std::index_sequence<I...>) {
    bool const aborted = this->top.wasAborted();
    (completeFileOutput<FileOutputs>(this->ms, outputs_[I], aborted), ...);
  }

  FileOutputNames outputs_;
};

}  // namespace qarn::test_support
