#pragma once

// Small nodes for exercising the framework core in a real flow graph.

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/internal/stopwatch.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/probe.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <boost/mpl/vector.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace mavo_test {

using namespace qarn::mavo;

using IntList = boost::mpl::vector<int>;
using IntItem = ItemOf<IntList>;

/// The message of the E that `call` throws, or "<no exception>".
template <class E = std::exception>
std::string messageOf(std::function<void()> const& call) {
  try {
    call();
  } catch (E const& e) {
    return e.what();
  }
  return "<no exception>";
}

inline IntItem makeIntItem(int value) { return IntItem(std::make_tuple(std::make_shared<int>(value))); }
inline int valueOf(IntItem const& item) { return *std::get<0>(item.getData()); }

/// Produces the numbers 0 .. count-1, created inactive and activated by startSending.
class CountingSource : public Node, public Outputs<IntList> {
public:
  CountingSource(ITopLevelWorkflow& topLevel, std::string const& name, int count)
      : Node(topLevel, name), count_(count), node_(topLevel.get_tbb_flow_graph(), [this](tbb::flow_control& control) {
          if (next_ >= count_) {
            control.stop();
            return IntItem();
          }
          return makeIntItem(next_++);
        }) {
    outputPort<0>().sender = &node_;
    registerPreparationCallback([this] { next_ = 0; });
  }
  void startSending() override { node_.activate(); }

private:
  int count_;
  int next_ = 0;
  tbb::flow::input_node<IntItem> node_;
};

/// Runs `body` on every item's value in parallel and sends the result on, reacting to events
/// thrown by the body through the generic node base.
class Stage : public Node, public Inputs<IntList>, public Outputs<IntList>, public GenericNodeBase {
public:
  using Body = std::function<int(int, IAlgorithmCallback const&)>;
  using FlowNode = tbb::flow::multifunction_node<IntItem, std::tuple<IntItem>>;

  Stage(ITopLevelWorkflow& topLevel, std::string const& name, Body body, std::set<std::string> const& events = {})
      : Node(topLevel, name),
        GenericNodeBase(topLevel, *this),
        body_(std::move(body)),
        node_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited,
              [this](IntItem const& in, FlowNode::output_ports_type& ports) { process(in, ports); }) {
    getEventListRef() = events;
    inputPort<0>().receiver = &node_;
    outputPort<0>().sender = &std::get<0>(node_.output_ports());
  }

private:
  void process(IntItem const& in, FlowNode::output_ports_type& ports) {
    Stopwatch stopwatch;
    IntItem out;
    out.mergeTags(in);
    int const input = valueOf(in);
    int result = input;
    try {
      auto callback = createCallback(in);
      result = body_(input, *callback);
    } catch (ProcessingEvent const& event) {
      if (!reactToEvent(event)) return;
    }
    out.setData(std::make_tuple(std::make_shared<int>(result)));
    progressComplete(out);
    recordNewTime(stopwatch.elapsed());
    std::get<0>(ports).try_put(out);
  }

  Body body_;
  FlowNode node_;
};

/// Records every item it receives.
class RecordingSink : public Node, public Inputs<IntList> {
public:
  RecordingSink(ITopLevelWorkflow& topLevel, std::string const& name)
      : Node(topLevel, name), node_(topLevel.get_tbb_flow_graph(), tbb::flow::unlimited, [this](IntItem const& item) {
          probe_.addPacket(item);
          return tbb::flow::continue_msg();
        }) {
    inputPort<0>().receiver = &node_;
  }
  Probe<IntItem> const& probe() const { return probe_; }

private:
  Probe<IntItem> probe_;
  tbb::flow::function_node<IntItem, tbb::flow::continue_msg> node_;
};

}  // namespace mavo_test
