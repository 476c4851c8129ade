#pragma once

#include <mavo/nodes/top_level_workflow.hpp>

#include <atomic>
#include <string>
#include <vector>

namespace zvx_test {

/// A top-level workflow of one source and one sink with parameters of its own: the required
/// "analysisDirectory", "chargeLimit" (mapped to the sink's "maxCharge") and the hidden
/// "derivedName", filled from the directory when the parameters are set. `extra` adds one more
/// parameter: "long" a parameter of a type the command line does not support, "ff" a
/// parameter named like a general option. The run's conclusion is appended to "conclusion.txt"
/// in the working directory ("committed" or "discarded"); with `extra` "failedOutput" every
/// "Noted" event marks an output as not written; with "holdConclusion" the conclusion of a
/// complete run writes "concluding" to standard output and waits for a file "release" in the
/// working directory (waitForRelease) before it commits; with "waitAfterCommit" it marks the
/// outputs final, writes "committed, waiting" and waits the same way; with "holdParameters" the
/// derivation of the parameters writes "setting parameters" and waits the same way.
/// Waits until a file "release" exists in the working directory, at most a minute.
void waitForRelease();

class TestWorkflow : public qarn::mavo::TopLevelWorkflow {
public:
  TestWorkflow(std::string const& name, std::string extra);
  ~TestWorkflow() override;

  void addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const override;
  void determineDependentParameters(qarn::mavo::ParameterSet& parameters) override;
  void handleProcessingEvent(qarn::mavo::CoreEvent event, std::string const& sender) override;
  void concludeRun(bool completed) override;
  std::vector<std::string> getFailedOutputs() const override;
  bool outputsCommitted() const override { return committed_.load(); }

private:
  std::atomic<bool> committed_{false};
  std::string extra_;
  std::vector<std::string> failedOutputs_;
};

}  // namespace zvx_test
