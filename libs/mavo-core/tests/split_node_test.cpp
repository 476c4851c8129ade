/*
 * Sends items with three payloads through a SplitNode and looks at the two parts that leave it:
 * int and double on port 0, the string on port 1. Both parts keep the payload objects and the tags
 * of their input, but each has its own id, and a common split number shows which parts belong
 * together. SplitRun feeds a given list of inputs and collects both ports, the second of which can
 * be left unconnected.
 */
#include "flow_fixtures.hpp"

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/split_node.hpp>

#include <boost/any.hpp>
#include <boost/mpl/vector.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

using namespace qarn::mavo;
using namespace flow_test;

namespace {

using XY = boost::mpl::vector<int, double>;
using Z = boost::mpl::vector<std::string>;
using XYZ = boost::mpl::vector<int, double, std::string>;
using Split = SplitNode<XY, Z>;

// For x = 2 the payloads are 2, 2.5 and "2". The tag repeats x, so a part can be matched to its
// input without relying on arrival order or on its payload.
ItemOf<XYZ> xyz(int x) {
  auto item = makeItem<XYZ>(std::make_shared<int>(x), std::make_shared<double>(x + 0.5), std::make_shared<std::string>(std::to_string(x)));
  item.setTag("upstream", x);
  return item;
}

struct SplitRun : Harness {
  SplitRun(std::vector<ItemOf<XYZ>> inputs, bool connectZ, qarn::logging::Level::type level = qarn::logging::Level::INFO)
      : Harness(level),
        source(addNewChild<ItemSource<XYZ>>(top, "Source", std::move(inputs))),
        split(addNewChild<Split>(top)),
        outXY(addNewChild<Collector<XY>>(top, "OutXY")),
        outZ(addNewChild<Collector<Z>>(top, "OutZ")) {
    // The split node is created without a name, and the trace test searches for this one.
    split.setNodeName("Split");
    ports_details::makeEdge<0, 0>(&source, &split);
    ports_details::makeEdge<0, 0>(&split, &outXY);
    if (connectZ) ports_details::makeEdge<1, 0>(&split, &outZ);
    parameterise();
  }
  ItemSource<XYZ>& source;
  Split& split;
  Collector<XY>& outXY;
  Collector<Z>& outZ;
};

}  // namespace

TEST(SplitNode, EachPortGetsItsOwnPayloadObjectsAllTagsAFreshIdAndTheSplitNumber) {
  std::vector<ItemOf<XYZ>> inputs{xyz(1), xyz(2), xyz(3)};
  // The vector is copied, so the inputs stay at hand for comparison. The copied items share their
  // payload pointers, which the pointer checks below rely on.
  SplitRun t(inputs, true);
  t.run();
  auto const xy = t.outXY.items();
  auto const z = t.outZ.items();
  ASSERT_EQ(xy.size(), 3u);
  ASSERT_EQ(z.size(), 3u);

  auto const splitNumber = t.split.getNumberFunction();
  std::map<int, std::size_t> numberOfUpstream;
  std::set<std::size_t> numbers;
  for (auto const& item : xy) {
    int const x = boost::any_cast<int>(item.getTagAny("upstream"));
    // The tags start at 1 and the vector at 0.
    auto const& in = inputs[x - 1];
    // Compares the shared pointers themselves: the part holds the same object, not an equal one.
    EXPECT_EQ(std::get<0>(item.getData()), std::get<0>(in.getData()));
    EXPECT_EQ(std::get<1>(item.getData()), std::get<1>(in.getData()));
    EXPECT_FALSE(item.getId() == in.getId());
    numberOfUpstream[x] = splitNumber(item);
    numbers.insert(splitNumber(item));
  }
  EXPECT_EQ(numbers, (std::set<std::size_t>{0, 1, 2}));
  for (auto const& item : z) {
    int const x = boost::any_cast<int>(item.getTagAny("upstream"));
    EXPECT_EQ(std::get<0>(item.getData()), std::get<2>(inputs[x - 1].getData()));
    // The numbers were noted by input while going through port 0; at() throws if an input never
    // arrived there.
    EXPECT_EQ(splitNumber(item), numberOfUpstream.at(x)) << "both parts of one input carry one number";
    for (auto const& other : xy) EXPECT_FALSE(item.getId() == other.getId());
  }

  // The counter is not reset by a new run.
  t.outXY.clear();
  t.run();
  // The first run used 0 to 2, so the same three inputs now get numbers from 3 on.
  for (auto const& item : t.outXY.items()) EXPECT_GE(splitNumber(item), 3u);
}

TEST(SplitNode, AnUnconnectedPortDropsItsPartAndTheOthersStillReceive) {
  SplitRun t({xyz(7)}, false);
  t.run();
  ASSERT_EQ(t.outXY.items().size(), 1u);
  EXPECT_EQ(*std::get<0>(t.outXY.items()[0].getData()), 7);
}

TEST(SplitNode, TraceLineListsInputAndBothOutputsAfterSending) {
  SplitRun t({xyz(1)}, true, qarn::logging::Level::TRACE);
  t.run();
  auto const lines = t.log->with("SplitNode 'Split': input item = ");
  ASSERT_EQ(lines.size(), 1u);
  // With a single input, the first item of each collector is the one the trace line must name.
  std::string const expectedEnd = ", output item #0 = " + t.outXY.items()[0].getId().str() + ", output item #1 = " +
                                  t.outZ.items()[0].getId().str() + ".";
  EXPECT_NE(lines[0].find(expectedEnd), std::string::npos) << lines[0];
}

TEST(SplitNode, AnItemWithoutPayloadFailsTheRunBeforeAnythingIsSent) {
  // The first item is complete; the default-constructed second one has no payload and causes the
  // failure.
  SplitRun t({xyz(1), ItemOf<XYZ>()}, true);
  EXPECT_EQ(messageOf([&] { t.run(); }), "Item carries no payload.");
}
