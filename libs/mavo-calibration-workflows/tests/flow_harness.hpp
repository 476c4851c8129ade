#pragma once

// A small top-level workflow for running calibration nodes and sub-workflows: a source that sends
// prepared items, a collector of what arrives, and the events left in the queue.

#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <parameters/parameter.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {

using namespace qarn::mavo;
using qarn::test_support::Collector;
using qarn::test_support::ItemSource;



/// Sets every required key of the set (and of its child sets) that has no value to its default,
/// as a configuration would.
inline void fillRequired(ParameterSet& set) {
  for (std::string const& key : set.getKeys()) {
    Parameter const* p = set.getParameterObject(key);
    if (p != nullptr && p->isRequired() && !p->isSet()) set.setParameterValue(key, p->getValue());
  }
}

/// Runs the top-level workflow once and returns the paths of the events left in its queue.
inline std::vector<std::string> runAndDrain(TopLevelWorkflow& top) {
  top.startExecution();
  top.joinAndMaybeRethrow();
  std::vector<std::string> events;
  while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName());
  return events;
}

}  // namespace qarn::mavo_calibration::test
