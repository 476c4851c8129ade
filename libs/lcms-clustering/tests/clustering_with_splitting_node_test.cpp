// The LC-MS clustering body in a concurrent algorithm node of a running workflow: maps in,
// cluster tables out, parameters from the workflow's tree, and a cancellation that reaches the
// body before its first spectrum.
#include "lcms_clustering_test_support.hpp"

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <qarn/logging/sink.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/mpl/vector.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lcms_test {
namespace {

using namespace qarn::mavo;
using MapList = boost::mpl::vector<Map>;
using ResultList = boost::mpl::vector<Result>;

/// Calls `react` with every line the workflow's own logger writes.
class LineHook : public qarn::logging::impl::ISink {
public:
  explicit LineHook(std::function<void(std::string const&)> react) : react_(std::move(react)) {}
  void write(qarn::logging::impl::Event const& event) override { react_(event.text); }

private:
  std::function<void(std::string const&)> react_;
};

struct Graph {
  TopLevelWorkflow top{"Top"};
  qarn::test_support::ItemSource<MapList>& source;
  AlgorithmNode<Body>& clustering;
  qarn::test_support::Collector<ResultList>& out;

  explicit Graph(std::vector<Map> const& maps)
      : source(addNewChild<qarn::test_support::ItemSource<MapList>>(top, "Input", items(maps))),
        clustering(addNewChild<AlgorithmNode<Body>>(top, "Clustering")),
        out(addNewChild<qarn::test_support::Collector<ResultList>>(top, "Out")) {
    ports_details::makeEdge<0, 0>(&source, &clustering);
    ports_details::makeEdge<0, 0>(&clustering, &out);
  }
  static std::vector<ItemOf<MapList>> items(std::vector<Map> const& maps) {
    std::vector<ItemOf<MapList>> made;
    for (Map const& m : maps) made.emplace_back(std::make_tuple(std::make_shared<Map>(m)));
    return made;
  }
  /// The tree with every required key at its default, then `change` applied.
  void parameterise(std::function<void(ParameterSet&)> const& change = {}) {
    ParameterSet set = top.getParameterDefinition();
    for (std::string const& key : set.getKeys()) {
      Parameter const* p = set.getParameterObject(key);
      if (p != nullptr && p->isRequired() && !p->isSet()) set.setParameterValue(key, p->getValue());
    }
    if (change) change(set);
    top.setParameters(set);
  }
  void run() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }
};

Map twoTraceMap(std::size_t offset) {
  std::vector<SpectrumPeaks> spectra;
  addTrace(spectra, offset, 400.0, {10, 30, 60, 90, 60, 30, 10}, 7);
  addTrace(spectra, 2, 650.0 + static_cast<double>(offset), {40, 50, 40}, 9);
  return makeMap(spectra);
}

TEST(ClusteringWithSplittingNode, EveryMapGivesItsClusterTableWithTheTreesParameters) {
  std::vector<Map> const maps = {twoTraceMap(0), twoTraceMap(3), Map()};
  Graph g(maps);
  g.parameterise([](ParameterSet& set) { set.setParameterValue("Clustering.minClusterSize", 8); });
  g.run();
  auto const items = g.out.items();
  ASSERT_EQ(items.size(), maps.size());

  std::vector<Result> expected;
  ValueSet set;
  set.with("minClusterSize", 8);
  for (Map const& m : maps) {
    Result r;
    configured(set)->process(m, r);
    expected.push_back(r);
  }
  std::vector<Result> got;
  for (auto const& item : items) got.push_back(*std::get<0>(item.getData()));
  // Items may arrive in any order from a concurrent node.
  for (Result const& r : expected) EXPECT_EQ(std::count(got.begin(), got.end(), r), std::count(expected.begin(), expected.end(), r));
  EXPECT_EQ(rowSizes(expected[0]), std::vector<std::size_t>{9});  // the short trace is below 8
}

TEST(ClusteringWithSplittingNode, TheTreeRefusesAMinimumSizeBelowOneAndAToleranceThatIsNotPositive) {
  Graph g({twoTraceMap(0)});
  EXPECT_ANY_THROW(g.parameterise([](ParameterSet& set) { set.setParameterValue("Clustering.minClusterSize", 0); }));
  EXPECT_ANY_THROW(g.parameterise([](ParameterSet& set) { set.setParameterValue("Clustering.mzTolerance", 0.0); }));
  EXPECT_ANY_THROW(g.parameterise([](ParameterSet& set) { set.setParameterValue("Clustering.mzTolerance", -1.0); }));
}

/// A logger handle at TRACE whose lines go to `react`.
qarn::logging::Logger hookedLogger(std::string name, std::function<void(std::string const&)> react) {
  auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
  impl->name = std::move(name);
  impl->level = qarn::logging::Level::TRACE;
  impl->sinks.push_back(qarn::logging::impl::SinkInfo{boost::make_shared<LineHook>(std::move(react))});
  return qarn::logging::Logger(qarn::logging::Logger::Init{impl});
}

TEST(ClusteringWithSplittingNode, ACancellationBeforeTheFirstSpectrumEndsTheRunNormally) {
  Graph g({twoTraceMap(0)});
  g.parameterise();
  // The request comes with the node's "begin" line for the item, right before the body runs.
  TopLevelWorkflow* top = &g.top;
  g.top.getLogger() = hookedLogger("test.flow", [top](std::string const& line) {
    if (line.find("begin: Node 'Clustering'") != std::string::npos) top->requestCancellation();
  });
  // The body's pull function is never asked for a spectrum: the streaming stage logs nothing.
  std::size_t spectra = 0;
  qarn::logging::Logger& streamLogger = qarn::algorithm::clustering::qmrStyleClusteringLogger();
  qarn::logging::Logger const saved = streamLogger;
  streamLogger = hookedLogger("stream", [&spectra](std::string const& line) {
    if (line.find("Spectrum #") != std::string::npos) ++spectra;
  });
  EXPECT_NO_THROW(g.run());
  streamLogger = saved;
  EXPECT_TRUE(g.top.wasAborted());
  EXPECT_EQ(spectra, 0u);
  for (auto const& item : g.out.items()) EXPECT_EQ(std::get<0>(item.getData())->size(), 0u);
}

TEST(ClusteringWithSplittingNode, ACancellationInMidStreamEndsTheRunNormally) {
  Graph g({twoTraceMap(0)});
  g.parameterise();
  // The request comes while the body clusters spectrum 5 of 11; it sees it before spectrum 6.
  TopLevelWorkflow* top = &g.top;
  std::size_t spectra = 0;
  qarn::logging::Logger& streamLogger = qarn::algorithm::clustering::qmrStyleClusteringLogger();
  qarn::logging::Logger const saved = streamLogger;
  streamLogger = hookedLogger("stream", [&spectra, top](std::string const& line) {
    if (line.find("Spectrum #") == std::string::npos) return;
    if (++spectra == 6) top->requestCancellation();
  });
  EXPECT_NO_THROW(g.run());
  streamLogger = saved;
  EXPECT_TRUE(g.top.wasAborted());
  EXPECT_EQ(spectra, 6u);
  // Whatever the node still forwards holds only the rows written before the request: none here,
  // as both traces were still open.
  for (auto const& item : g.out.items()) EXPECT_EQ(std::get<0>(item.getData())->size(), 0u);
}

}  // namespace
}  // namespace lcms_test
