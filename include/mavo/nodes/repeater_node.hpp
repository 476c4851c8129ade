#pragma once

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/i_parameterized.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <parameters/parameter_set.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace qarn::mavo {

namespace detail {

/// The parameter definition of a repeater: "N", an int, default 1, required.
ParameterSet repeaterParameterDefinition();
/// Reads "N" from the set; std::invalid_argument naming the node when it is negative.
std::size_t readRepeatCount(ParameterSet const& parameters, std::string const& nodeName);
/// The DEBUG line of a configured repeater.
void logRepeaterConfigured(qarn::logging::Logger& logger, std::string const& nodeName, std::size_t count);

}  // namespace detail

/// Emits the one item it receives N times (parameter "N"): every copy has the identity, tags and
/// payload objects of that item. It serves one item per run; a second item in the same run fails
/// the run. A successor that cannot take a copy at once gets it later, and exactly N are sent.
template <class InputTypelist>
class RepeaterNode : public Node, public Inputs<InputTypelist>, public Outputs<InputTypelist>, public IParameterized {
public:
  using wfitem_type = ItemOf<InputTypelist>;

  RepeaterNode(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : Node(topLevelWorkflow, name),
        source_(std::make_unique<tbb::flow::input_node<wfitem_type>>(topLevelWorkflow.get_tbb_flow_graph(),
                                                                     [this](tbb::flow_control& control) {
                                                                       wfitem_type copy;
                                                                       if (!repeat(stored_, copy)) control.stop();
                                                                       return copy;
                                                                     })),
        trigger_(std::make_unique<tbb::flow::function_node<wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>>(
            topLevelWorkflow.get_tbb_flow_graph(), 1, [this](wfitem_type const& item) { return trigger(item); })) {
    this->template inputPort<0>().receiver = trigger_.get();
    this->template outputPort<0>().sender = source_.get();
    // Every run may activate the repeater once (the graph's reset deactivates its source).
    registerPreparationCallback([this] {
      activated_ = false;
      sentCount_ = 0;
    });
  }

  ParameterSet getParameterDefinition() const override { return detail::repeaterParameterDefinition(); }

  void setParameters(std::shared_ptr<ParameterSet const> parameters) override {
    parameters_ = parameters;
    if (!parameters_) {
      QARN_THROW(std::runtime_error("Programming error: ParameterSet pointer of Repeater Node not instantiated."));
    }
    count_ = detail::readRepeatCount(*parameters_, getNodeName());
    detail::logRepeaterConfigured(getTopLevelWorkflow().getLogger(), getNodeName(), count_);
  }

  std::size_t getRepeatCount() const { return count_; }

  /// Takes the item to repeat and starts emitting its copies.
  tbb::flow::continue_msg trigger(wfitem_type const& item) {
    if (activated_) QARN_THROW(std::runtime_error("RepeaterNode can only be activated once (MAVO V2 limitation)"));
    activated_ = true;
    sentCount_ = 0;
    stored_ = item;
    source_->activate();
    return tbb::flow::continue_msg();
  }

  /// Fills `copy` with the next copy of `stored`; false once N copies were emitted.
  bool repeat(wfitem_type const& stored, wfitem_type& copy) {
    if (sentCount_ >= count_) return false;
    WorkflowItemId const& id = stored.getId();
    qarn::logging::Logger& logger = getTopLevelWorkflow().getLogger();
    if (logger.isEnabled(qarn::logging::Level::TRACE)) {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE)
          << "Repeater node '" << getNodeName() << "' repeating " << " input item = '" << id.str() << "' " << sentCount_ + 1
          << " of " << count_ << " times.";
    }
    copy = stored;
    ++sentCount_;
    return true;
  }

private:
  std::unique_ptr<tbb::flow::input_node<wfitem_type>> source_;
  std::unique_ptr<tbb::flow::function_node<wfitem_type, tbb::flow::continue_msg, tbb::flow::queueing>> trigger_;
  std::size_t count_ = 0;
  std::size_t sentCount_ = 0;
  wfitem_type stored_;
  std::shared_ptr<ParameterSet const> parameters_;
  bool activated_ = false;
};

}  // namespace qarn::mavo
