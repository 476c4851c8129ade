// Nodes that keep bodies refuse a missing parameter set before anything reads it, and keep the
// set they had.
#include "node_template_support.hpp"

#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/router_node.hpp>
#include <mavo/nodes/source_node.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

using namespace node_test;

namespace {

std::string const kMissingSet = "Programming error: no ParameterSet given to the body holder of a node.";

/// Port 0 for every item.
struct FirstPortBody {
  using input_typelist = IntList;
  static void getParameterDefinition(IParameterSet&) {}
  void setParameters(IParameterSet const&) {}
  std::size_t decide(int const&) const { return 0; }
};

/// Source -> adding node (AddOneBody, whose equal lists make it read "skip_computation") ->
/// router -> collector.
template <bool serial>
struct AddAndRoute : Harness {
  AddAndRoute() {
    ports_details::makeEdge<0, 0>(&source, &add);
    ports_details::makeEdge<0, 0>(&add, &router);
    ports_details::makeEdge<0, 0>(&router, &out);
  }
  void go() {
    parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", 3); });
    run();
  }
  SourceNode<IntSourceBody>& source = addNewChild<SourceNode<IntSourceBody>>(w, "Source");
  AlgorithmNode<AddOneBody, detail::NoCacheMaker, serial>& add =
      addNewChild<AlgorithmNode<AddOneBody, detail::NoCacheMaker, serial>>(w, "Add");
  RouterNode<FirstPortBody>& router = addNewChild<RouterNode<FirstPortBody>>(w, "Router");
  Collector& out = addNewChild<Collector>(w, "Out");
};

template <bool serial>
void expectMissingSetRefusedAndOldSetKept() {
  AddAndRoute<serial> t;
  t.go();
  ASSERT_EQ(t.out.items.values().size(), 3u);

  std::function<void()> const nullSets[] = {
      [&] { t.add.setParameters(nullptr); },
      [&] { t.router.setParameters(nullptr); },
      [&] { t.source.setParameters(nullptr); },
  };
  for (auto const& call : nullSets) {
    try {
      call();
      ADD_FAILURE() << "a missing set was accepted";
    } catch (std::invalid_argument const& e) {
      EXPECT_EQ(std::string(e.what()), kMissingSet);
    }
  }

  // The nodes still hold their sets: a run with them works as before.
  t.run();
  std::multiset<int> values;
  for (int v : t.out.items.values()) values.insert(v);
  EXPECT_EQ(values, (std::multiset<int>{1, 1, 2, 2, 3, 3}));
}

}  // namespace

TEST(MissingParameterSet, ConcurrentNodesRefuseItAndKeepTheirSet) { expectMissingSetRefusedAndOldSetKept<false>(); }

TEST(MissingParameterSet, SerialNodesRefuseItAndKeepTheirSet) { expectMissingSetRefusedAndOldSetKept<true>(); }
