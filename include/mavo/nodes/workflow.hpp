#pragma once

#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/i_event_producer.hpp>
#include <mavo/nodes/i_parameterized.hpp>
#include <mavo/nodes/node.hpp>

#include <parameters/parameter_set.hpp>

#include <cstdint>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qarn::mavo {

class WorkflowInternals;

/// A node that owns other nodes by name and so forms the processing tree. It passes preparation
/// and start of a run down, collects and distributes the parameters of its subtree by child name,
/// routes its children's events up (with optional renaming) and prints its subtree.
class Workflow : public Node, public IParameterized, public IEventProducer {
public:
  Workflow(ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~Workflow() override;

  /// Every child, in the order added.
  void startSending() override;
  /// The workflow's own node preparation, then every child's, in the order added.
  void prepareForExecution() override;
  /// The workflow's own run-end callbacks, then every child's, in the order added; the first
  /// exception is passed on after all have run.
  void finishExecution() override;

  /// A set named after the workflow with one child set per child that has parameters, then the own ones.
  ParameterSet getParameterDefinition() const override;
  /// Hands every child its child set by name, then calls setOwnParameters with the whole set.
  void setParameters(std::shared_ptr<ParameterSet const> parameters) override;

  /// The paths under which the children's events leave this workflow (mapped names where mapped).
  std::set<std::string> getEventList() const override;
  bool eventExists(std::string const& path) const override;
  EventPolicy getEventPolicy(std::string const& path) const override;
  /// Puts `sender` in front of the path, applies this workflow's mapping and hands the event up.
  virtual void handleProcessingEvent(CoreEvent event, std::string const& sender);

  /// Hooks for a derived workflow's own parameters; nothing here.
  virtual void setOwnParameters(ParameterSet const& parameters);
  virtual void addOwnParameterDefinition(ParameterSet& definition) const;

  /// Takes ownership; names an unnamed node, refuses a node with a parent or a duplicate name.
  Node& addChild(std::unique_ptr<Node> node);
  /// Hands a child back to the caller; "Node is not a child of ours." for any other node.
  std::unique_ptr<Node> removeChild(Node& node);
  /// The first direct child of that name; no dotted paths.
  Node& getChildByName(std::string const& name) const;
  /// The children in the order added.
  std::vector<Node*> getChildNodes() const;
  /// Destroys every child in the order added; no parent callbacks run.
  void deleteAllChildren();

  /// Renames the event `path` (child name + "." + path inside the child) for the levels above.
  void mapEvent(std::string const& path, std::string const& newName);
  void mapEvent(Node const& child, std::string const& eventPath, std::string const& newName);
  /// Replaces the event's path by its mapping here, when there is one.
  void applyEventMappingIfDefined(CoreEvent& event) const;

  void printHierarchy(std::uint64_t indent, std::ostream& out = std::cout) const;
  void printTimeStatistics(std::uint64_t indent, std::ostream& out = std::cout) const;

private:
  friend class WorkflowInternals;
  std::unique_ptr<WorkflowInternals> internals_;
};

}  // namespace qarn::mavo
