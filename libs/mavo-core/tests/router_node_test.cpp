#include "node_template_support.hpp"

#include <mavo/nodes/router_node.hpp>
#include <mavo/nodes/source_node.hpp>

#include <gtest/gtest.h>

#include <set>

using namespace node_test;

namespace {

/// Port = the value's parity, or "port" when that is not negative; -2 throws an event.
struct ParityBody {
  using input_typelist = IntList;
  static void getParameterDefinition(IParameterSet& set) { set.addParameter("port", "fixed port", -1, false); }
  void setParameters(IParameterSet const& set) { port = set.getParameterValue<int>("port"); }
  std::size_t decide(int const& value) const {
    if (port == -2) throw ProcessingEvent("Boom", "routers have no events");
    return static_cast<std::size_t>(port >= 0 ? port : value % 2);
  }
  int port = -1;
};

struct RouterChain : Harness {
  explicit RouterChain(qarn::logging::Level::type level = qarn::logging::Level::INFO) : Harness(level) {
    ports_details::makeEdge<0, 0>(&source, &router);
    ports_details::makeEdge<0, 0>(&source, &inputs);
  }
  void go(int count, int port = -1) {
    parameterise([&](ParameterSet& p) {
      p.findParameterSet("W.Source")->setParameterValue("count", count);
      p.findParameterSet("W.Router")->setParameterValue("port", port);
    });
    run();
  }
  SourceNode<IntSourceBody>& source = addNewChild<SourceNode<IntSourceBody>>(w, "Source");
  RouterNode<ParityBody>& router = addNewChild<RouterNode<ParityBody>>(w, "Router");
  Collector& inputs = addNewChild<Collector>(w, "Inputs");
};

std::multiset<int> sorted(std::vector<int> const& values) { return {values.begin(), values.end()}; }

}  // namespace

TEST(RouterNode, SendsEachItemToTheChosenPortSharingItsPayload) {
  RouterChain t;
  auto& even = addNewChild<Collector>(t.w, "Even");
  auto& odd = addNewChild<Collector>(t.w, "Odd");
  auto& odd2 = addNewChild<Collector>(t.w, "Odd2");
  ports_details::makeEdge<0, 0>(&t.router, &even);
  ports_details::makeEdge<1, 0>(&t.router, &odd);
  ports_details::makeEdge<1, 0>(&t.router, &odd2);
  t.go(6);
  EXPECT_EQ(sorted(even.items.values()), (std::multiset<int>{0, 2, 4}));
  EXPECT_EQ(sorted(odd.items.values()), (std::multiset<int>{1, 3, 5}));
  EXPECT_EQ(sorted(odd2.items.values()), (std::multiset<int>{1, 3, 5}));

  std::map<int const*, std::string> inputIdByObject;
  for (auto const& item : t.inputs.items.items()) inputIdByObject[std::get<0>(item.getData()).get()] = item.getId().str();
  for (Collector* port : {&even, &odd, &odd2}) {
    for (auto const& item : port->items.items()) {
      auto const found = inputIdByObject.find(std::get<0>(item.getData()).get());
      ASSERT_NE(found, inputIdByObject.end());           // the very payload object of the input
      EXPECT_NE(found->second, item.getId().str());      // under a new identity
      EXPECT_EQ(boost::any_cast<int>(item.getTagAny("produced")), *std::get<0>(item.getData()));
    }
  }
  EXPECT_EQ(t.router.getNumProcessedItems(), 0u);
  EXPECT_EQ(t.router.getNumDroppedItems(), 0u);
  EXPECT_TRUE(t.router.getEventList().empty());
  EXPECT_THROW(t.router.setEventPolicy("Boom", EventPolicy::Continue), std::runtime_error);
}

TEST(RouterNode, ItemsForAPortWithoutSuccessorAreDroppedWithAWarning) {
  RouterChain t;
  auto& even = addNewChild<Collector>(t.w, "Even");
  ports_details::makeEdge<0, 0>(&t.router, &even);
  for (int run = 0; run < 2; ++run) {
    t.go(6);
    EXPECT_EQ(t.router.getNumDroppedItems(), 3u);
  }
  EXPECT_EQ(even.items.values().size(), 6u);
  auto const warnings = t.log->linesWith("[WARN ]");
  ASSERT_EQ(warnings.size(), 2u);  // the first drop of each run
  EXPECT_NE(warnings[0].find("RouterNode 'W.Router': item 0x"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(" routed to port 1 was taken by no successor and is dropped."), std::string::npos);
}

// A port declared an end drops its items quietly (DEBUG); the other port still warns.
TEST(RouterNode, DropsOnAPortDeclaredAnEndAreCountedAndLoggedAtDebugOnly) {
  RouterChain t(qarn::logging::Level::DEBUG);
  t.router.endsItemsOn(1);
  t.go(4, 1);
  EXPECT_EQ(t.router.getNumDroppedItems(), 4u);
  EXPECT_TRUE(t.log->linesWith("[WARN ]").empty());
  EXPECT_EQ(t.log->linesWith(" routed to port 1 was taken by no successor and is dropped.").size(), 4u);
  t.go(4, 0);
  auto const warnings = t.log->linesWith("[WARN ]");
  ASSERT_EQ(warnings.size(), 1u) << "the other port still warns";
  EXPECT_NE(warnings[0].find(" routed to port 0 was taken by no successor and is dropped."), std::string::npos);
  EXPECT_EQ(messageOf<std::out_of_range>([&] { t.router.endsItemsOn(2); }), "Index out of range.");
}

TEST(RouterNode, PortOutsideZeroAndOneFailsTheRunAfterNamingIt) {
  RouterChain t(qarn::logging::Level::TRACE);
  EXPECT_EQ(messageOf<std::out_of_range>([&] { t.go(1, 2); }), "Index out of range.");
  EXPECT_EQ(t.log->linesWith("begin: RouterNode 'Router', Input Item ").size(), 1u);
  auto const ends = t.log->linesWith("  end: RouterNode 'Router', Input Item ");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NE(ends[0].find(" routing to port 2\n"), std::string::npos) << ends[0];
}

TEST(RouterNode, EventOfItsBodyFailsTheRunLikeAnyException) {
  RouterChain t;
  try {
    t.go(1, -2);
    FAIL() << "no exception";
  } catch (ProcessingEvent const& e) {
    EXPECT_EQ(e.getName(), "Boom");
  }
  EXPECT_TRUE(t.drainEvents().empty());
}
