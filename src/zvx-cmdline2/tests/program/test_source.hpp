#pragma once

#include "test_items.hpp"

#include <mavo/nodes/i_parameterized.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <atomic>
#include <string>

namespace zvx_test {

/// Produces the numbers 0 .. count-1 when enabled. Declares one parameter of most value types
/// that the command line supports.
class TestSource : public qarn::mavo::Node, public qarn::mavo::Outputs<IntList>, public qarn::mavo::IParameterized {
public:
  TestSource(qarn::mavo::ITopLevelWorkflow& topLevel, std::string const& name);

  qarn::mavo::ParameterSet getParameterDefinition() const override;
  void setParameters(std::shared_ptr<qarn::mavo::ParameterSet const> parameters) override;
  void startSending() override;

private:
  int count_ = 0;
  bool enabled_ = true;
  int next_ = 0;
  tbb::flow::input_node<IntItem> node_;
};

}  // namespace zvx_test
