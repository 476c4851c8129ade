/*
 * Owns a list of child nodes and spreads run steps, event lookups and printing over them. Event
 * paths are dotted: the first component names a child and the rest is resolved inside that child,
 * so lookups recurse down the tree. Events travel the other way: a workflow puts the sender's name
 * in front, applies its own mapping and passes the event to its parent. Listing, lookup and
 * delivery share that one mapping from path to new name.
 */
#include <mavo/nodes/workflow.hpp>

#include "workflow_internals.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace qarn::mavo {

namespace {

bool hasDot(std::string const& path) { return path.find('.') != std::string::npos; }

// The readable name of the node base class, cut to 40 characters; the same for every node.
std::string generatedNameStem() {
  std::string stem = boost::core::demangle(typeid(Node).name());
  if (stem.size() > 40) stem = stem.substr(0, 40) + "...";
  return stem;
}

}  // namespace

// Splits at the first dot only: "a.b.c" looks for child "a" and returns "b.c" as the rest. The
// pointer is null both when no child has that name and when the child is not a Wanted.
template <class Wanted>
std::pair<Wanted*, std::string> WorkflowInternals::splitPath(std::string const& path) const {
  std::string::size_type const dot = path.find('.');
  if (dot == std::string::npos) QARN_THROW(std::invalid_argument("Event name must have at least two components."));
  std::string const head = path.substr(0, dot);
  std::string rest = path.substr(dot + 1);
  for (auto const& child : children) {
    if (child->getNodeName() == head) return {dynamic_cast<Wanted*>(child.get()), std::move(rest)};
  }
  return {nullptr, std::move(rest)};
}

// Searches from a new name back to its source path. If several sources share the new name, the
// first in key order is returned; an empty string means there is none.
std::string WorkflowInternals::reverseLookup(std::string const& newName) const {
  for (auto const& [source, target] : eventMapping) {
    if (target == newName) return source;
  }
  return std::string();
}

// A name without a dot exists only as the target of a mapping here; a dotted path is answered by
// the child it names.
bool WorkflowInternals::eventExists(std::string const& path) const {
  if (!hasDot(path)) return !reverseLookup(path).empty();
  auto const [child, rest] = splitPath<IEventProducer>(path);
  return child != nullptr && child->eventExists(rest);
}

// Child workflows are asked too, with the shortened path, because a mapping further down renames
// the event before it arrives here.
bool WorkflowInternals::isEventAlreadyMapped(std::string const& path) const {
  auto const it = eventMapping.find(path);
  if (it != eventMapping.end() && !it->second.empty()) return true;
  if (!hasDot(path)) return false;
  auto const [child, rest] = splitPath<Workflow>(path);
  return child != nullptr && child->internals_->isEventAlreadyMapped(rest);
}

// A name without a dot is turned back into its source and looked up again: if "a.e" is mapped to
// "x", the policy of "x" is that of "e" in child "a". The recursion ends because mapEvent refuses
// mappings that lead back to their start.
EventPolicy WorkflowInternals::getEventPolicy(std::string const& path) const {
  if (!hasDot(path)) {
    std::string const source = reverseLookup(path);
    if (source.empty()) QARN_THROW(std::runtime_error("Event " + path + " not found."));
    return getEventPolicy(source);
  }
  auto const [child, rest] = splitPath<IEventProducer>(path);
  if (child == nullptr) QARN_THROW(std::runtime_error("Event " + path + " not found."));
  return child->getEventPolicy(rest);
}

Workflow::Workflow(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
    : Node(topLevelWorkflow, name), internals_(std::make_unique<WorkflowInternals>()) {}

Workflow::~Workflow() {
  // Children first, in the order added, while the mapping and this node still exist.
  deleteAllChildren();
}

void Workflow::startSending() {
  for (auto const& child : internals_->children) child->startSending();
}

void Workflow::prepareForExecution() {
  Node::prepareForExecution();
  for (auto const& child : internals_->children) child->prepareForExecution();
}

// Runs the workflow's own callbacks and then every child, whatever fails on the way, so that no
// child misses the end of the run. The first exception is rethrown at the end.
void Workflow::finishExecution() {
  std::exception_ptr first;
  try {
    Node::finishExecution();
  } catch (...) {
    first = std::current_exception();
  }
  for (auto const& child : internals_->children) {
    try {
      child->finishExecution();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// Takes ownership. All checks come before the node is stored, so a refused node is destroyed and
// the list stays as it was.
Node& Workflow::addChild(std::unique_ptr<Node> node) {
  if (!node) QARN_THROW(std::invalid_argument("Cannot add child node: no node given."));
  if (node->getParentNode() != nullptr) QARN_THROW(std::runtime_error("Node already has a parent Workflow."));
  if (node->getNodeName().empty()) {
    // The counter advances with each unnamed node, which keeps the generated names within this
    // workflow apart.
    std::string const name = "<" + generatedNameStem() + "#" + std::to_string(internals_->nameCounter++) + ">";
    node->setNodeName(name);
  }
  for (auto const& child : internals_->children) {
    if (child->getNodeName() == node->getNodeName()) {
      QARN_THROW(std::runtime_error("Cannot add child node: The workflow already contains a Node with the same name '" +
                                    node->getNodeName() + "'."));
    }
  }
  internals_->children.push_back(std::move(node));
  Node& added = *internals_->children.back();
  // Runs the node's parent callbacks, which therefore find the node already in the list.
  added.setParentNode(this);
  return added;
}

// Gives ownership back to the caller. The null parent also reaches the parent callbacks, so the
// node stops reporting to this workflow.
std::unique_ptr<Node> Workflow::removeChild(Node& node) {
  auto& children = internals_->children;
  auto const it = std::find_if(children.begin(), children.end(), [&node](auto const& child) { return child.get() == &node; });
  if (it == children.end()) QARN_THROW(std::runtime_error("Node is not a child of ours."));
  std::unique_ptr<Node> removed = std::move(*it);
  children.erase(it);
  removed->setParentNode(nullptr);
  return removed;
}

Node& Workflow::getChildByName(std::string const& name) const {
  for (auto const& child : internals_->children) {
    if (child->getNodeName() == name) return *child;
  }
  QARN_THROW(std::runtime_error("No Node with name " + name + " found as direct child of this workflow."));
}

// The pointers are borrowed and hold only as long as the children stay in this workflow.
std::vector<Node*> Workflow::getChildNodes() const {
  std::vector<Node*> nodes;
  nodes.reserve(internals_->children.size());
  for (auto const& child : internals_->children) nodes.push_back(child.get());
  return nodes;
}

// Destroys the children in the order added and only then drops the emptied slots. During the loop
// the list holds null entries, so a child's destructor must not walk it.
void Workflow::deleteAllChildren() {
  auto& children = internals_->children;
  for (auto& child : children) child.reset();
  children.clear();
}

// Lists events by the name they have after this workflow's mapping: event "e" of child "a" appears
// as "a.e", or as "x" if "a.e" is mapped to "x". Two events mapped to the same name appear once,
// and children that produce no events are skipped.
std::set<std::string> Workflow::getEventList() const {
  std::set<std::string> events;
  for (auto const& child : internals_->children) {
    auto const* producer = dynamic_cast<IEventProducer const*>(child.get());
    if (producer == nullptr) continue;
    for (auto const& name : producer->getEventList()) {
      std::string const path = child->getNodeName() + "." + name;
      auto const it = internals_->eventMapping.find(path);
      events.insert(it != internals_->eventMapping.end() && !it->second.empty() ? it->second : path);
    }
  }
  return events;
}

bool Workflow::eventExists(std::string const& path) const { return internals_->eventExists(path); }

EventPolicy Workflow::getEventPolicy(std::string const& path) const { return internals_->getEventPolicy(path); }

// The sender must be added before the mapping is applied, because the mapping's keys begin with
// the child's name. Event "e" from child "a" becomes "a.e"; the parent of this workflow "w" then
// makes it "w.a.e", or "w.x" if "a.e" is mapped to "x" here.
void Workflow::handleProcessingEvent(CoreEvent event, std::string const& sender) {
  event.pushFrontSender(sender);
  applyEventMappingIfDefined(event);
  Workflow* parent = getParentNode();
  if (parent == nullptr) {
    QARN_THROW(std::logic_error("Workflow '" + getNodeName() + "' has no parent to pass the event " + event.getPathName() +
                                " to."));
  }
  parent->handleProcessingEvent(event, getNodeName());
}

void Workflow::applyEventMappingIfDefined(CoreEvent& event) const {
  auto const it = internals_->eventMapping.find(event.getPathName());
  if (it != internals_->eventMapping.end()) event.applyMapping(it->second);
}

void Workflow::mapEvent(std::string const& path, std::string const& newName) {
  if (!internals_->eventExists(path)) QARN_THROW(std::runtime_error("Event '" + path + "' doesn't exist."));
  if (internals_->isEventAlreadyMapped(path)) QARN_THROW(std::runtime_error("Event '" + path + "' already mapped."));
  if (!hasDot(path)) {
    // A new name without a dot is resolved through the mapping itself; refuse entries that would
    // make that resolution come back to where it started (a name mapped to itself, or a cycle).
    if (newName == path) QARN_THROW(std::runtime_error("Event '" + path + "' can't be mapped to itself."));
    // The check works on a copy, so a refused mapping leaves the real one untouched.
    std::map<std::string, std::string> trial = internals_->eventMapping;
    trial.emplace(path, newName);
    std::string current = path;
    // Follows the sources backwards from path with the new entry in place. Take "z.e" mapped to
    // "x" and "x" to "y", and now "y" to "x": the walk goes from "y" to "x", whose first source in
    // key order is "y" again, so the entry is refused. A dotted source ends the walk, as a child
    // resolves it. The step limit bounds the loop by the number of entries.
    for (std::size_t step = 0; step <= trial.size(); ++step) {
      auto const it = std::find_if(trial.begin(), trial.end(), [&current](auto const& entry) { return entry.second == current; });
      if (it == trial.end() || hasDot(it->first)) break;
      if (it->first == path) {
        QARN_THROW(std::runtime_error("Event '" + path + "' can't be mapped to '" + newName +
                                      "': the mapped names would refer to each other without end."));
      }
      current = it->first;
    }
  }
  internals_->eventMapping.emplace(path, newName);
}

// The child's name is read now and becomes part of the key, so renaming the child later does not
// move the mapping.
void Workflow::mapEvent(Node const& child, std::string const& eventPath, std::string const& newName) {
  mapEvent(child.getNodeName() + "." + eventPath, newName);
}

void Workflow::setOwnParameters(ParameterSet const&) {}

void Workflow::addOwnParameterDefinition(ParameterSet&) const {}

// An indent of 0 marks the outermost call, which alone prints the heading and the closing blank
// line; nested workflows start at 2 or more.
void Workflow::printHierarchy(std::uint64_t indent, std::ostream& out) const {
  if (indent == 0) out << "Workflow hierarchy:" << std::endl;
  out << std::string(indent, ' ') << getNodeName() << std::endl;
  for (auto const& child : internals_->children) {
    if (auto const* workflow = dynamic_cast<Workflow const*>(child.get())) {
      workflow->printHierarchy(indent + 2, out);
    } else {
      out << std::string(indent + 2, ' ') << child->getNodeName() << std::endl;
    }
  }
  if (indent == 0) out << std::endl;
}

namespace {

void printStatistics(std::ostream& out, Node const& node) {
  out << " [NUM PROCESSED ITEMS = " << node.getNumProcessedItems() << "; AVG WALLTIME PER ITEM = " << node.getAverageTime()
      << "s]";
}

}  // namespace

void Workflow::printTimeStatistics(std::uint64_t indent, std::ostream& out) const {
  if (indent == 0) out << "Time statistics (only listing nodes that collect such statistics):" << std::endl;
  out << std::string(indent, ' ') << getNodeName();
  // The exact comparison works because getAverageTime returns the constant -1.0 when there are no
  // times. A workflow's name is printed even then, since its children may have some, while other
  // nodes without times are left out.
  if (getAverageTime() != -1.0) printStatistics(out, *this);
  out << std::endl;
  for (auto const& child : internals_->children) {
    if (auto const* workflow = dynamic_cast<Workflow const*>(child.get())) {
      workflow->printTimeStatistics(indent + 2, out);
    } else if (child->getAverageTime() != -1.0) {
      out << std::string(indent + 2, ' ') << child->getNodeName();
      printStatistics(out, *child);
      out << std::endl;
    }
  }
  if (indent == 0) out << std::endl;
}

}  // namespace qarn::mavo
