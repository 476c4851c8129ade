#include "node_template_support.hpp"

#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/source_node.hpp>
#include <mavo/nodes/time_recorders.hpp>

#include <gtest/gtest.h>

#include <set>

using namespace node_test;

TEST(NumberingNode, NumbersEveryItemOnceFromZeroKeepingItsIdentity) {
  Harness h;
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& numbering = addNewChild<NumberingNode<IntList>>(h.w);
  auto& inputs = addNewChild<Collector>(h.w, "Inputs");
  auto& numbered = addNewChild<Collector>(h.w, "Numbered");
  ports_details::makeEdge<0, 0>(&source, &numbering);
  ports_details::makeEdge<0, 0>(&source, &inputs);
  ports_details::makeEdge<0, 0>(&numbering, &numbered);
  h.parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", 50); });
  h.run();
  EXPECT_EQ(numbering.getNodeName(), "[NumberingNode]");

  std::set<std::string> inputIds;
  for (auto const& item : inputs.items.items()) inputIds.insert(item.getId().str());
  std::multiset<std::size_t> numbers;
  auto const numberOf = numbering.getNumberFunction();
  for (auto const& item : numbered.items.items()) {
    numbers.insert(numberOf(item));
    EXPECT_EQ(inputIds.count(item.getId().str()), 1u);
  }
  std::multiset<std::size_t> expected;
  for (std::size_t i = 0; i < 50; ++i) expected.insert(i);
  EXPECT_EQ(numbers, expected);
}

TEST(NumberingNode, ReplacesANumberTheItemAlreadyCarriesAndTracesTheItem) {
  Harness h(qarn::logging::Level::TRACE);
  auto& numbering = addNewChild<NumberingNode<IntList>>(h.w, "MsmsNumberer");
  auto& numbered = addNewChild<Collector>(h.w, "Numbered");
  ports_details::makeEdge<0, 0>(&numbering, &numbered);
  IntItem item(std::make_tuple(std::make_shared<int>(7)));
  item.setTag(numbering.getTagString(), std::size_t{99});
  numbering.inputPort<0>().receiver->try_put(item);
  h.top.get_tbb_flow_graph().wait_for_all();
  ASSERT_EQ(numbered.items.items().size(), 1u);
  EXPECT_EQ(numbering.getNumberFunction()(numbered.items.items()[0]), 0u);
  std::string const text = "Node 'MsmsNumberer', Input Item = Output Item = " + item.getId().str();
  EXPECT_EQ(h.log->messages(), (std::vector<std::string>{"TRACE begin: " + text, "TRACE   end: " + text}));
}

namespace {

struct Recorders : Harness {
  Recorders() {
    ports_details::makeEdge<0, 0>(&source, &entry);
    ports_details::makeEdge<0, 0>(&entry, &exit);
    ports_details::makeEdge<0, 0>(&exit, &out);
  }
  std::string const timeTag = "SimpleWorkflow #test";
  ItemNumberer numberer;
  SourceNode<IntSourceBody>& source = addNewChild<SourceNode<IntSourceBody>>(w, "Source");
  FunctionNode<IntList, IntList>& entry =
      addNewChild<FunctionNode<IntList, IntList>>(w, makeEntryTimeRecorder<IntList>(timeTag, numberer), "EntryTimeRecorder");
  FunctionNode<IntList, IntList>& exit =
      addNewChild<FunctionNode<IntList, IntList>>(w, makeExitTimeRecorder<IntList>(timeTag, w), "ExitTimeRecorder");
  Collector& out = addNewChild<Collector>(w, "Out");
};

}  // namespace

TEST(TimeRecorders, EntryAndExitAddOneTimeSamplePerItemToTheWorkflow) {
  Recorders r;
  r.parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", 4); });
  r.run();
  EXPECT_EQ(r.w.getNumProcessedItems(), 4u);
  EXPECT_GE(r.w.getAverageTime(), 0.0);
  std::multiset<std::size_t> numbers;
  for (auto const& item : r.out.items.items()) {
    numbers.insert(boost::any_cast<std::size_t>(item.getTagAny(r.numberer.getTagString())));
    EXPECT_NO_THROW(boost::any_cast<EntryTimeClock::time_point>(item.getTagAny(r.timeTag)));
  }
  EXPECT_EQ(numbers, (std::multiset<std::size_t>{0, 1, 2, 3}));
}

TEST(TimeRecorders, ExitWithoutTheTimeTagFailsTheRun) {
  Harness h;
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& exit = addNewChild<FunctionNode<IntList, IntList>>(h.w, makeExitTimeRecorder<IntList>("SimpleWorkflow #x", h.w),
                                                          "ExitTimeRecorder");
  ports_details::makeEdge<0, 0>(&source, &exit);
  h.parameterise();
  h.top.startExecution();
  EXPECT_EQ(messageOf<std::out_of_range>([&] { h.top.joinAndMaybeRethrow(); }), "requested non-existing tag \"SimpleWorkflow #x\".");
}

TEST(FunctionNode, TracesInputThenOutputThenEnd) {
  Harness h(qarn::logging::Level::TRACE);
  auto& f = addNewChild<FunctionNode<IntList, IntList>>(
      h.w, [](IntItem const& in) { return IntItem(in.getData(), in); }, "F");
  auto& out = addNewChild<Collector>(h.w, "Out");
  ports_details::makeEdge<0, 0>(&f, &out);
  IntItem in(std::make_tuple(std::make_shared<int>(1)));
  f.inputPort<0>().receiver->try_put(in);
  h.top.get_tbb_flow_graph().wait_for_all();
  ASSERT_EQ(out.items.items().size(), 1u);
  std::string const outId = out.items.items()[0].getId().str();
  EXPECT_NE(outId, in.getId().str());
  auto const lines = h.log->linesWith("Node ");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("begin: Node 'F', Input Item " + in.getId().str() + "\n"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("       Node F, Output Item = " + outId + "\n"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("  end: Node 'F', Input Item " + in.getId().str() + "\n"), std::string::npos) << lines[2];
}

TEST(FunctionNode, ResultWithoutIdentityFailsAlsoWithoutTrace) {
  Harness h(qarn::logging::Level::INFO);
  auto& f = addNewChild<FunctionNode<IntList, IntList>>(h.w, [](IntItem const&) { return IntItem(); }, "F");
  f.inputPort<0>().receiver->try_put(IntItem(std::make_tuple(std::make_shared<int>(1))));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { h.top.get_tbb_flow_graph().wait_for_all(); }), "Item was not initialized");
}
