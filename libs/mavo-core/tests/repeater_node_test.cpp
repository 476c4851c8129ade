#include "flow_fixtures.hpp"

#include <mavo/nodes/repeater_node.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using L = boost::mpl::vector<int>;
using Repeater = RepeaterNode<L>;

std::shared_ptr<ParameterSet const> countSet(int n) {
  auto set = std::make_shared<ParameterSet>(detail::repeaterParameterDefinition());
  set->setParameterValue("N", n);
  return set;
}

ItemOf<L> tagged(int value) {
  auto item = makeItem<L>(std::make_shared<int>(value));
  item.setTag("t", value);
  return item;
}

struct RepeatRun : Harness {
  explicit RepeatRun(std::vector<ItemOf<L>> inputs, qarn::logging::Level::type level = qarn::logging::Level::INFO)
      : Harness(level),
        source(addNewChild<ItemSource<L>>(top, "Source", std::move(inputs))),
        repeater(addNewChild<Repeater>(top, "R")),
        out(addNewChild<Collector<L>>(top, "Out")) {
    ports_details::makeEdge<0, 0>(&source, &repeater);
    ports_details::makeEdge<0, 0>(&repeater, &out);
  }
  void setCount(int n) {
    ParameterSet definition = top.getParameterDefinition();
    definition.findParameterSet("R")->setParameterValue("N", n);
    top.setParameters(definition);
  }
  ItemSource<L>& source;
  Repeater& repeater;
  Collector<L>& out;
};

}  // namespace

TEST(RepeaterNode, EmitsNCopiesOfTheItemWithItsIdTagsAndPayload) {
  ItemOf<L> const input = tagged(5);
  struct Case {
    int n;
    std::size_t expected;
  };
  for (Case c : {Case{3, 3}, Case{0, 0}, Case{1, 1}}) {
    RepeatRun t({input}, qarn::logging::Level::TRACE);
    t.setCount(c.n);
    t.run();
    auto const copies = t.out.items();
    ASSERT_EQ(copies.size(), c.expected) << "N=" << c.n;
    for (auto const& copy : copies) {
      EXPECT_EQ(copy.getId(), input.getId());
      EXPECT_EQ(std::get<0>(copy.getData()), std::get<0>(input.getData()));
      EXPECT_EQ(boost::any_cast<int>(copy.getTagAny("t")), 5);
    }
    for (std::size_t k = 1; k <= c.expected; ++k) {
      std::string const line = "Repeater node 'R' repeating  input item = '" + input.getId().str() + "' " + std::to_string(k) +
                               " of " + std::to_string(c.n) + " times.";
      EXPECT_EQ(t.log->with(line).size(), 1u) << line;
    }
  }
}

TEST(RepeaterNode, TheCountIsRequiredAndItsConfigurationIsLogged) {
  RepeatRun t({tagged(1)}, qarn::logging::Level::DEBUG);
  EXPECT_NE(messageOf([&] { t.parameterise(); }).find("Parameter 'R.N' required but not set."), std::string::npos);
  t.setCount(5);
  EXPECT_EQ(t.log->with("Repeater node 'R' configured to repeat 5 times.\n").size(), 1u);
  t.run();
  EXPECT_EQ(t.out.items().size(), 5u);
}

TEST(RepeaterNode, ASecondItemInOneRunFailsButEveryRunMayActivateItOnce) {
  RepeatRun twice({tagged(1), tagged(2)});
  twice.setCount(2);
  EXPECT_EQ(messageOf([&] { twice.run(); }), "RepeaterNode can only be activated once (MAVO V2 limitation)");

  RepeatRun t({tagged(1)});
  t.setCount(2);
  t.run();
  t.run();
  EXPECT_EQ(t.out.items().size(), 4u);
}

TEST(RepeaterNode, RejectsANegativeCountAndANullSet) {
  RepeatRun t({tagged(1)});
  t.setCount(4);
  EXPECT_EQ(messageOf([&] { t.repeater.setParameters(countSet(-1)); }), "Repeater node 'R': parameter \"N\" must not be negative (got -1).");
  EXPECT_EQ(t.repeater.getRepeatCount(), 4u);
  EXPECT_EQ(messageOf([&] { t.repeater.setParameters(nullptr); }),
            "Programming error: ParameterSet pointer of Repeater Node not instantiated.");
}

TEST(RepeaterNode, ASuccessorThatRefusesCopiesStillGetsExactlyN) {
  Harness h;
  auto& source = addNewChild<ItemSource<L>>(h.top, "Source", std::vector<ItemOf<L>>{tagged(3)});
  auto& repeater = addNewChild<Repeater>(h.top, "R");
  ports_details::makeEdge<0, 0>(&source, &repeater);
  std::atomic<int> received{0};
  tbb::flow::function_node<ItemOf<L>, tbb::flow::continue_msg, tbb::flow::rejecting> busy(
      h.top.get_tbb_flow_graph(), 1, [&](ItemOf<L> const&) {
        received.fetch_add(1);
        return tbb::flow::continue_msg();
      });
  tbb::flow::make_edge(*repeater.outputPort<0>().sender, busy);
  ParameterSet definition = h.top.getParameterDefinition();
  definition.findParameterSet("R")->setParameterValue("N", 200);
  h.top.setParameters(definition);
  h.run();
  EXPECT_EQ(received.load(), 200);
}
