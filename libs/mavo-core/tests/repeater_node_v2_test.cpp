#include "flow_fixtures.hpp"

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/repeater_node_v2.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using R = boost::mpl::vector<std::string>;
using I = boost::mpl::vector<int>;
using RI = boost::mpl::vector<std::string, int>;
using Repeater = RepeaterNodeV2<R, I>;

struct Fixture : Harness {
  Fixture() : repeater(addNewChild<Repeater>(top, numberer, "Repeat")), out(addNewChild<Collector<RI>>(top, "Out")) {
    ports_details::makeEdge<0, 0>(&repeater, &out);
  }
  ItemOf<R> repeatItem(std::string const& text, std::size_t number) {
    auto item = makeItem<R>(std::make_shared<std::string>(text));
    item.setTag(numberer.getTagString(), number);
    return item;
  }
  ItemOf<I> inputItem(int value, std::size_t number) {
    auto item = makeItem<I>(std::make_shared<int>(value));
    item.setTag(numberer.getTagString(), number);
    return item;
  }
  void putRepeat(ItemOf<R> const& item) {
    repeater.repeat_input_port()->try_put(item);
    top.get_tbb_flow_graph().wait_for_all();
  }
  void putInput(ItemOf<I> const& item) {
    repeater.inputPort<0>().receiver->try_put(item);
    top.get_tbb_flow_graph().wait_for_all();
  }
  /// Input value -> repeat text of every output item.
  std::map<int, std::string> pairs() const {
    std::map<int, std::string> found;
    for (auto const& item : out.items()) found[*std::get<1>(item.getData())] = *std::get<0>(item.getData());
    return found;
  }

  ItemNumberer numberer;
  Repeater& repeater;
  Collector<RI>& out;
};

}  // namespace

TEST(RepeaterNodeV2, EveryInputOfANumberGetsThatNumbersRepeatPayloadFirst) {
  Fixture f;
  auto const r0 = f.repeatItem("zero", 0);
  f.putRepeat(r0);
  f.putRepeat(f.repeatItem("one", 1));
  f.putRepeat(f.repeatItem("ignored", 0));  // a second repeat item of a number is dropped
  for (int v : {10, 11, 12}) f.putInput(f.inputItem(v, 0));
  f.putInput(f.inputItem(20, 1));

  EXPECT_EQ(f.pairs(), (std::map<int, std::string>{{10, "zero"}, {11, "zero"}, {12, "zero"}, {20, "one"}}));
  for (auto const& item : f.out.items()) {
    if (*std::get<0>(item.getData()) != "zero") continue;
    EXPECT_EQ(std::get<0>(item.getData()), std::get<0>(r0.getData())) << "the repeat object is shared";
    EXPECT_FALSE(item.getId() == r0.getId());
  }
}

TEST(RepeaterNodeV2, TagsOfTheRepeatItemWinAndTheInputsOthersAreKept) {
  Fixture f;
  auto r = f.repeatItem("r", 3);
  r.setTag("x", std::string("repeat"));
  auto in = f.inputItem(1, 3);
  in.setTag("x", std::string("input"));
  in.setTag("y", 5);
  f.putRepeat(r);
  f.putInput(in);
  auto const out = f.out.items();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(boost::any_cast<std::string>(out[0].getTagAny("x")), "repeat");
  EXPECT_EQ(boost::any_cast<int>(out[0].getTagAny("y")), 5);
}

TEST(RepeaterNodeV2, AnInputBeforeItsRepeatItemWaitsForItInsteadOfFailing) {
  Fixture f;
  f.putInput(f.inputItem(7, 1));
  f.putInput(f.inputItem(8, 1));
  EXPECT_TRUE(f.out.items().empty());
  EXPECT_EQ(f.repeater.getNumWaitingItems(), 2u);
  f.putRepeat(f.repeatItem("late", 1));
  EXPECT_EQ(f.pairs(), (std::map<int, std::string>{{7, "late"}, {8, "late"}}));
  EXPECT_EQ(f.repeater.getNumWaitingItems(), 0u);
}

TEST(RepeaterNodeV2, ARunEndingWithInputsWithoutRepeatItemFailsNamingTheirNumbers) {
  Fixture f;
  auto& inputs = addNewChild<ItemSource<I>>(f.top, "Inputs", std::vector<ItemOf<I>>{f.inputItem(1, 4), f.inputItem(2, 4)});
  ports_details::makeEdge<0, 0>(&inputs, &f.repeater);
  f.parameterise();
  std::string const message = "RepeaterNodeV2 'Repeat': no repeatable item arrived for 2 input items (item numbers: 4).";
  EXPECT_EQ(messageOf([&] { f.run(); }), message);
  EXPECT_EQ(f.log->with(message).size(), 1u);
}

TEST(RepeaterNodeV2, ItemsWithoutTheNumberFailTheRun) {
  Fixture f;
  auto& inputs = addNewChild<ItemSource<I>>(f.top, "Inputs", std::vector<ItemOf<I>>{makeItem<I>(std::make_shared<int>(1))});
  ports_details::makeEdge<0, 0>(&inputs, &f.repeater);
  f.parameterise();
  EXPECT_EQ(messageOf([&] { f.run(); }), "requested non-existing tag \"" + f.numberer.getTagString() + "\".");
}
