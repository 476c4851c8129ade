/*
 * Builds a small source-to-sink workflow whose behaviour at chosen moments is switched by the
 * string extra_. The constructor wires the children, the parameter methods declare and derive the
 * workflow's own values, and the event and conclusion methods record what a test can look at
 * afterwards. The holding variants print a line first and then block in waitForRelease, so an
 * outside process can act at a known point.
 */
#include "test_workflow.hpp"

#include "test_sink_body.hpp"
#include "test_source_body.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/source_node.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/any.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace zvx_test {

using qarn::mavo::EventPolicy;
using qarn::mavo::ParameterSet;

TestWorkflow::TestWorkflow(std::string const& name, std::string extra) : TopLevelWorkflow(name), extra_(std::move(extra)) {
  auto& source = qarn::mavo::addNewChild<qarn::mavo::SourceNode<TestSourceBody>>(*this, "Source");
  auto& sink = qarn::mavo::addNewChild<qarn::mavo::SinkNode<TestSinkBody, true>>(*this, "Sink");
  // The three names are those TestSinkBody declares, each given a different policy so that one
  // sink covers all three reactions.
  sink.setEventPolicy("Noted", EventPolicy::Continue);
  sink.setEventPolicy("Skipped", EventPolicy::SuppressOutput);
  sink.setEventPolicy("Fatal", EventPolicy::AbortWorkflow);
  qarn::mavo::ports_details::makeEdge<0, 0>(&source, &sink);
}

TestWorkflow::~TestWorkflow() = default;

void TestWorkflow::addOwnParameterDefinition(ParameterSet& definition) const {
  definition.addParameter("analysisDirectory", "acquisition directory", std::string(), true);
  definition.addParameter("chargeLimit", "highest charge of the run", 4, false);
  definition.addParameter("derivedName", "name derived from the acquisition", std::string("unset"), false);
  definition.hideParameter("derivedName");
  definition.mapParameter("chargeLimit", "Sink.maxCharge");
  // The L suffix makes the value a long; a plain 5 would declare an ordinary int parameter.
  if (extra_ == "long") definition.addParameter("bigCount", "a count of a type without command-line form", 5L, false);
  if (extra_ == "ff") definition.addParameter("ff", "clashes with the finder option", std::string("x"), false);
}

void TestWorkflow::determineDependentParameters(ParameterSet& parameters) {
  if (extra_ == "holdParameters") {
    // Stands for an acquisition that is slow to read while the parameters are set.
    std::cout << "setting parameters" << std::endl;
    waitForRelease();
  }
  // A missing directory is left to the check of required parameters.
  if (!parameters.isParameterSet("analysisDirectory")) return;
  auto const directory = boost::any_cast<std::string>(parameters.getParameterValueAny("analysisDirectory"));
  // A directory of "/data/run.d" gives "/data/run.d.derived".
  parameters.setAndHideParameter("derivedName", directory + ".derived");
}

void TestWorkflow::handleProcessingEvent(qarn::mavo::CoreEvent event, std::string const& sender) {
  // An event info of "item 1, maxCharge 4" is stored as "Sink.Noted (item 1, maxCharge 4)". The
  // event is read here because the call below moves it away.
  if (extra_ == "failedOutput" && sender == "Sink" && event.getPathName() == "Noted") {
    failedOutputs_.push_back("Sink.Noted (" + event.getInfo() + ")");
  }
  TopLevelWorkflow::handleProcessingEvent(std::move(event), sender);
}

// Returns in the same way whether the file appeared or the minute ran out, so callers cannot tell
// the two apart. A file left from an earlier run ends the wait at once.
void waitForRelease() {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists("release") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TestWorkflow::concludeRun(bool completed) {
  if (completed && extra_ == "holdConclusion") {
    // Stands for a commit that a stop reaches before it is final.
    std::cout << "concluding" << std::endl;
    waitForRelease();
  }
  if (completed && extra_ == "waitAfterCommit") {
    // Stands for a commit that a stop reaches once it is final.
    committed_.store(true);
    std::cout << "committed, waiting" << std::endl;
    waitForRelease();
  }
  // Append mode keeps one line per conclusion, so a second call shows up as a second line. The
  // temporary stream is closed at the end of the statement.
  std::ofstream("conclusion.txt", std::ios::app) << (completed ? "committed" : "discarded") << "\n";
}

std::vector<std::string> TestWorkflow::getFailedOutputs() const { return failedOutputs_; }

}  // namespace zvx_test
