#pragma once

#include "test_items.hpp"

#include <mavo/nodes/i_parameterized.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/internal/generic_node_base.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <string>
#include <vector>

namespace zvx_test {

/// Takes the items one at a time and records their processing times. On the item numbered
/// "raiseOn" it raises the events named in "raise" in order: "Noted", "Skipped" and "Fatal" are
/// its declared events; "exception" throws a plain error and "database" a database error, each
/// of which ends the run.
class TestSink : public qarn::mavo::Node,
                 public qarn::mavo::Inputs<IntList>,
                 public qarn::mavo::GenericNodeBase,
                 public qarn::mavo::IParameterized {
public:
  TestSink(qarn::mavo::ITopLevelWorkflow& topLevel, std::string const& name);

  qarn::mavo::ParameterSet getParameterDefinition() const override;
  void setParameters(std::shared_ptr<qarn::mavo::ParameterSet const> parameters) override;

private:
  void consume(IntItem const& item);

  int maxCharge_ = 0;
  int raiseOn_ = -1;
  std::vector<std::string> raise_;
  tbb::flow::function_node<IntItem, tbb::flow::continue_msg> node_;
};

}  // namespace zvx_test
