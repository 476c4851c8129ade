#pragma once

#include <oneapi/tbb/flow_graph.h>

namespace qarn::mavo {

/// A node that sends one done signal per item it has finished. Nodes are owned and destroyed as
/// nodes, never through this interface.
class IContinueNotifier {
public:
  virtual tbb::flow::sender<tbb::flow::continue_msg>& continue_msg_port() const = 0;

protected:
  IContinueNotifier() = default;
  IContinueNotifier(IContinueNotifier const&) = default;
  IContinueNotifier& operator=(IContinueNotifier const&) = default;
  ~IContinueNotifier() = default;
};

}  // namespace qarn::mavo
