#include "test_nodes.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::mavo;
using namespace mavo_test;

namespace {

/// Records when its run-end callback runs; throws there on demand.
class EndWatcher : public Node {
public:
  EndWatcher(ITopLevelWorkflow& topLevel, std::string const& name, std::vector<std::string>& calls)
      : Node(topLevel, name) {
    registerRunEndCallback([this, &calls] {
      calls.push_back(getNodeName());
      if (failAtEnd) throw std::runtime_error("held items of " + getNodeName());
    });
  }
  bool failAtEnd = false;
};

}  // namespace

TEST(RunEnd, EveryNodeIsToldOnceTheGraphIsIdleAndAFailureFailsTheRun) {
  std::vector<std::string> calls;
  TopLevelWorkflow top("Top");
  auto& source = addNewChild<CountingSource>(top, "Source", 50);
  auto& sink = addNewChild<RecordingSink>(top, "Sink");
  ports_details::makeEdge<0, 0>(&source, &sink);
  auto& inner = addNewChild<Workflow>(top, "Inner");
  auto& first = addNewChild<EndWatcher>(inner, "First", calls);
  auto& second = addNewChild<EndWatcher>(top, "Second", calls);
  top.setParameters(top.getParameterDefinition());

  top.startExecution();
  top.joinAndMaybeRethrow();
  EXPECT_EQ(sink.probe().getPackets().size(), 50u);
  EXPECT_EQ(calls, (std::vector<std::string>{"First", "Second"}));

  // Both callbacks run although the first fails; the first failure reaches the caller.
  first.failAtEnd = true;
  second.failAtEnd = true;
  calls.clear();
  top.startExecution();
  try {
    top.joinAndMaybeRethrow();
    FAIL() << "the run should have failed";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "held items of First");
  }
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_FALSE(top.isExecuting());
}
