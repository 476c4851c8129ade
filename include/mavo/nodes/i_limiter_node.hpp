#pragma once

#include <oneapi/tbb/flow_graph.h>

namespace qarn::mavo {

/// Everything whose admissions are released by continue messages: each message (once per
/// round of its connected senders) frees one slot. Nodes are owned and destroyed as nodes,
/// never through this interface.
class ILimiterNode {
public:
  virtual tbb::flow::receiver<tbb::flow::continue_msg>& decrement_port() const = 0;

protected:
  ILimiterNode() = default;
  ILimiterNode(ILimiterNode const&) = default;
  ILimiterNode& operator=(ILimiterNode const&) = default;
  ~ILimiterNode() = default;
};

}  // namespace qarn::mavo
