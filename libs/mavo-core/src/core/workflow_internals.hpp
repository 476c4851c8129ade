#pragma once

#include <mavo/nodes/event_policy.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo {

class Node;
class Workflow;
class IEventProducer;

/// The private state of a workflow: its children, its event mapping, its name counter and the
/// path functions of event routing.
class WorkflowInternals {
public:
  /// First component of `path` and the remainder; "Event name must have at least two components."
  /// without a dot. The child is the first direct child of that name as the wanted kind, or none.
  template <class Wanted>
  std::pair<Wanted*, std::string> splitPath(std::string const& path) const;

  /// The key of the first mapping (in key order) whose new name is `newName`; empty when none.
  std::string reverseLookup(std::string const& newName) const;

  bool eventExists(std::string const& path) const;
  bool isEventAlreadyMapped(std::string const& path) const;
  EventPolicy getEventPolicy(std::string const& path) const;

  std::vector<std::unique_ptr<Node>> children;
  std::map<std::string, std::string> eventMapping;
  std::uint64_t nameCounter = 0;
};

}  // namespace qarn::mavo
