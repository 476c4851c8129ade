#pragma once

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/flow_graph.h>

namespace qarn::mavo {

/// What every node holds of the root of its tree: the run's flow graph, the logger and cancellation.
class ITopLevelWorkflow {
public:
  virtual tbb::flow::graph& get_tbb_flow_graph() = 0;
  virtual qarn::logging::Logger& getLogger() = 0;
  /// Cancels the run under way; callable from any thread, also from node bodies.
  virtual void requestCancellation() = 0;

protected:
  ITopLevelWorkflow() = default;
  ITopLevelWorkflow(ITopLevelWorkflow const&) = default;
  ITopLevelWorkflow& operator=(ITopLevelWorkflow const&) = default;
  ~ITopLevelWorkflow() = default;
};

}  // namespace qarn::mavo
