#include "flow_fixtures.hpp"

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/continue_callback_node.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace qarn::mavo;
using namespace flow_test;

// The function runs once per run, on its first continue message; a new run waits for a new one.
TEST(ContinueCallbackNode, CallsItsFunctionOnTheFirstContinueMessageOfEachRun) {
  Harness h;
  int calls = 0;
  auto& node = addNewChild<ContinueCallbackNode>(h.top, std::function<void()>([&calls] { ++calls; }));
  auto signal = [&] {
    node.continue_input().try_put(tbb::flow::continue_msg());
    h.top.get_tbb_flow_graph().wait_for_all();
  };
  EXPECT_EQ(calls, 0);
  signal();
  signal();
  EXPECT_EQ(calls, 1);
  h.parameterise();
  h.run();
  EXPECT_EQ(calls, 1) << "a run without a message calls nothing";
  signal();
  signal();
  EXPECT_EQ(calls, 2);
}
