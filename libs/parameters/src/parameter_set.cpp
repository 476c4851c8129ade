/*
 * Keeps a tree of named sets whose parameters are reached by dotted keys, relative to the set that
 * is asked. A new value passes the parameter's own checks and then flows through the mappings into
 * other parameters, which check it again. Parameters are remembered in an undo log before they
 * change, so a refusal anywhere along the way puts the old values back. Children are shared
 * handles with a plain back pointer to their parent. The read side walks the same tree to find
 * missing values and to print it.
 */
#include <parameters/parameter_set.hpp>
#include <parameters/required_parameter_not_set.hpp>

#include "parameter_set_internal.hpp"
#include "parameter_undo_log.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/exception/info.hpp>

#include <cctype>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qarn::mavo {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One component of a logger name: a letter followed by letters, digits, "_" or "-".
bool isValidLoggerComponent(std::string const& s) {
  if (s.empty() || !isLetter(s[0])) return false;
  for (char c : s)
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  return true;
}

// Checks both keys of a mapping being declared and returns the target parameter.
Parameter& mappingTarget(ParameterSet& set, std::string const& from, std::string const& to) {
  // Both parameters must exist already, so a mapping is declared after the parameters and child
  // sets it names.
  if (set.getParameterObject(from) == nullptr)
    QARN_THROW(std::runtime_error("Can't find 'from' key '" + from + "' in ParameterSet::mapParameter."));
  Parameter* target = set.getParameterObject(to);
  if (target == nullptr)
    QARN_THROW(std::runtime_error("Can't find 'to' key '" + to + "' in ParameterSet::mapParameter."));
  return *target;
}

// The text of a list of lists of numbers, as "((a,b),(c))"; empty for any other value. The value
// printer has no form for such lists, and a refused one should still show what was given.
template <class T>
bool appendNestedList(std::ostream& out, boost::any const& value) {
  // Null on another type, so the caller can try the next element type.
  auto const* lists = boost::any_cast<std::vector<std::vector<T>>>(&value);
  if (lists == nullptr) return false;
  out << '(';
  for (std::size_t i = 0; i < lists->size(); ++i) {
    // {{1,2},{3}} gives "((1,2),(3))", and an empty outer list gives "()".
    out << (i ? ",(" : "(");
    auto const& list = (*lists)[i];
    for (std::size_t j = 0; j < list.size(); ++j) out << (j ? "," : "") << list[j];
    out << ')';
  }
  out << ')';
  return true;
}

std::string nestedListText(boost::any const& value) {
  std::ostringstream out;
  // Keeps the decimal point a "." whatever the global locale is.
  out.imbue(std::locale::classic());
  // A failed attempt writes nothing, so the next type starts on an empty stream.
  if (appendNestedList<double>(out, value) || appendNestedList<float>(out, value) || appendNestedList<int>(out, value))
    return out.str();
  return std::string();
}

}  // namespace

// Puts back every remembered parameter state, newest first, when an update fails.
struct UndoScope {
  // The log has to outlive this scope. Callers declare the log first, so that the scope is
  // destroyed before it and can still read the entries.
  ParameterUndoLog& log;
  bool committed = false;
  ~UndoScope() {
    if (committed) return;
    auto& entries = log.getEntries();
    // If x was remembered as 1 and later as 2, going backwards restores 2 and then 1, which is the
    // state before the update.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) ParameterSet::restoreParameter(*it);
  }
};

ParameterSet::ParameterSet(std::string const& name_) : internal(std::make_unique<ParameterSetInternal>()), name(name_) {}

// Copies the whole subtree, so the two trees share no child set. Mappings can be copied as they
// are because their keys are relative to the set.
ParameterSet::ParameterSet(ParameterSet const& other)
    : internal(std::make_unique<ParameterSetInternal>()), name(other.name) {
  internal->parameters = other.internal->parameters;
  internal->mappings = other.internal->mappings;
  for (auto const& [childName, child] : other.internal->children) {
    auto copy = std::make_shared<ParameterSet>(*child);
    // The copied child must point at the new set, not at the one it was copied from.
    copy->parent = this;
    internal->children.emplace(childName, std::move(copy));
  }
}

ParameterSet::~ParameterSet() {
  // Children that outlive this set through shared handles become roots.
  for (auto& entry : internal->children)
    if (entry.second->parent == this) entry.second->parent = nullptr;
}

// Moves the value out of the entry, so an entry can be restored only once.
void ParameterSet::restoreParameter(ParameterUndoLogEntry& entry) {
  entry.parameter->restore(std::move(entry.value), entry.set);
}

void ParameterSet::addParameter(std::string const& paramName, std::string const& description, boost::any defaultValue,
                                bool required, std::shared_ptr<IConstraint const> constraint) {
  // The constructor checks the name and the default, so a bad declaration throws before the set is
  // touched.
  Parameter p(paramName, description, std::move(defaultValue), required, std::move(constraint));
  internal->parameters.emplace(paramName, std::move(p));
}

// Takes ownership of a set without a parent. A child of the same name is replaced, not merged.
void ParameterSet::addChildParameterSet(std::unique_ptr<ParameterSet> child) {
  if (child->parent != nullptr)
    QARN_THROW(std::runtime_error("Trying to add child parameter set which already has another parent."));
  child->setParent(this);
  std::string childName = child->name;
  std::shared_ptr<ParameterSet> shared(std::move(child));
  auto it = internal->children.find(childName);
  if (it != internal->children.end()) {
    // The replaced child may live on through other handles. Clearing its back pointer makes it a
    // root, so it cannot refer to this set after its end.
    if (it->second->parent == this) it->second->parent = nullptr;
    it->second = std::move(shared);
  } else {
    internal->children.emplace(std::move(childName), std::move(shared));
  }
}

// The cast selects the copy constructor, so the argument keeps its parameters and children.
void ParameterSet::addChildParameterSet(ParameterSet&& child) {
  addChildParameterSet(std::make_unique<ParameterSet>(static_cast<ParameterSet const&>(child)));
}

void ParameterSet::addChildParameterSet(ParameterSet const& child) {
  addChildParameterSet(std::make_unique<ParameterSet>(child));
}

void ParameterSet::setParent(ParameterSet* newParent) {
  if (newParent != nullptr && newParent->parent != nullptr)
    QARN_THROW(std::runtime_error("Trying to set parameter set parent which already has another parent."));
  parent = newParent;
}

std::shared_ptr<ParameterSet> ParameterSet::getChildParameterSet(std::string const& childName) {
  auto it = internal->children.find(childName);
  return it == internal->children.end() ? nullptr : it->second;
}

std::shared_ptr<ParameterSet const> ParameterSet::getChildParameterSet(std::string const& childName) const {
  auto it = internal->children.find(childName);
  return it == internal->children.end() ? nullptr : it->second;
}

// Walks one name per call: "a.b" finds child a here and then asks it for "b". A missing step gives
// null.
std::shared_ptr<ParameterSet> ParameterSet::findParameterSet(std::string const& path) {
  auto dot = path.find('.');
  if (dot == std::string::npos) return getChildParameterSet(path);
  auto child = getChildParameterSet(path.substr(0, dot));
  return child ? child->findParameterSet(path.substr(dot + 1)) : nullptr;
}

std::shared_ptr<ParameterSet const> ParameterSet::findParameterSet(std::string const& path) const {
  // Dropping const is sound here because the lookup modifies nothing.
  return const_cast<ParameterSet*>(this)->findParameterSet(path);
}

// Every part before the last dot names a child set, and the last part a parameter: "a.b.p" is p in
// set b of child a. Null if any part is missing. The pointer refers to the stored parameter, so
// changes through it act on the set.
Parameter* ParameterSet::getParameterObject(std::string const& key) {
  auto dot = key.find('.');
  if (dot == std::string::npos) {
    auto it = internal->parameters.find(key);
    return it == internal->parameters.end() ? nullptr : &it->second;
  }
  auto child = getChildParameterSet(key.substr(0, dot));
  return child ? child->getParameterObject(key.substr(dot + 1)) : nullptr;
}

Parameter const* ParameterSet::getParameterObject(std::string const& key) const {
  return const_cast<ParameterSet*>(this)->getParameterObject(key);
}

// The root's own name is left out: for root r with child a and grandchild b, the path of b is
// "a.b" and that of r is empty.
std::string ParameterSet::getPath() const {
  if (parent == nullptr) return std::string();
  std::string parentPath = parent->getPath();
  return parentPath.empty() ? name : parentPath + "." + name;
}

std::vector<std::string> ParameterSet::getKeys() const {
  std::vector<std::string> out;
  getKeys(std::string(), out);
  return out;
}

// Lists a set's own parameters before those of its children. The keys are relative to the set
// first asked, so they can be passed back to its getParameterObject.
void ParameterSet::getKeys(std::string const& prefix, std::vector<std::string>& out) const {
  for (auto const& entry : internal->parameters) out.push_back(prefix + entry.first);
  for (auto const& [childName, child] : internal->children) child->getKeys(prefix + childName + ".", out);
}

bool ParameterSet::empty() const { return internal->parameters.empty() && internal->children.empty(); }

// Sets the value and all that the mappings derive from it, or nothing at all.
void ParameterSet::setParameterValue(std::string const& key, boost::any const& value) {
  try {
    ParameterUndoLog log;
    UndoScope undo{log};
    setParameterValueImpl(key, value, log);
    // Reached only when every mapping has succeeded; an exception skips it, and the scope then
    // restores the old states before the handler below runs.
    undo.committed = true;
  } catch (ParameterException const& e) {
    // The refusal of a constraint names the parameter only by its own name (a mapped target's
    // name when the value was passed on): the message names the key the value was given for.
    std::string const path = getPath();
    // Set "a" with key "b.p" gives "a.b.p"; on the root the key stands alone.
    std::string const fullKey = path.empty() ? key : path + "." + key;
    std::string message = "Parameter '" + fullKey + "': " + e.getMessage();
    std::string const given = nestedListText(value);
    if (!given.empty()) message += " (the value given: " + given + ")";
    QARN_THROW(ParameterException(message, e.getParameterText()));
  }
}

void ParameterSet::setParameterValueImpl(std::string const& key, boost::any const& value, ParameterUndoLog& log) {
  Parameter* p = getParameterObject(key);
  if (p == nullptr)
    QARN_THROW(std::invalid_argument("setParameterValue: parameter with key '" + key + "' is not defined."));
  // Must come before setValue, since the log needs the old state.
  log.remember(*p);
  p->setValue(value);
  // Runs the mappings of this set and of the sets along the key; sets above this one are not
  // consulted.
  setDependentParametersImpl(key, log);
}

void ParameterSet::setAndHideParameter(std::string const& key, boost::any const& value) {
  // A refused value throws here, before the parameter is hidden.
  setParameterValue(key, value);
  hideParameter(key);
}

Parameter& ParameterSet::requireParameter(std::string const& key, char const* operation) {
  Parameter* p = getParameterObject(key);
  if (p == nullptr)
    QARN_THROW(std::runtime_error(std::string(operation) + ": parameter with key '" + key + "' is not defined."));
  return *p;
}

void ParameterSet::hideParameter(std::string const& key) {
  Parameter* p = getParameterObject(key);
  if (p == nullptr) QARN_THROW(std::runtime_error("hideParameter: Can't find key '" + key + "'."));
  p->setHidden(true);
}

void ParameterSet::setParameterRequired(std::string const& key, bool required) {
  requireParameter(key, "setParameterRequired").setRequired(required);
}

void ParameterSet::unhideParameter(std::string const& key) {
  Parameter* p = getParameterObject(key);
  if (p == nullptr) QARN_THROW(std::runtime_error("unhideParameter: Can't find key '" + key + "'."));
  p->setHidden(false);
}

boost::any const& ParameterSet::getParameterValueAny(std::string const& key) const {
  Parameter const* p = getParameterObject(key);
  if (p == nullptr)
    QARN_THROW(std::runtime_error("ParameterSet::getParameterValueAny(): parameter with key '" + key +
                                  "' is not defined."));
  // An optional parameter that was not set yields its default. A required one does not, even if it
  // was declared with a default.
  if (p->isRequired() && !p->isSet())
    QARN_THROW(std::runtime_error("ParameterSet::getParameterValueAny(): required parameter '" + getPath() + "." +
                                  key + "' not set."));
  return p->getValue();
}

boost::any const& ParameterSet::getParameterValueAny(std::string const& key) {
  return static_cast<ParameterSet const*>(this)->getParameterValueAny(key);
}

bool ParameterSet::isParameterSet(std::string const& key) const {
  Parameter const* p = getParameterObject(key);
  if (p == nullptr)
    QARN_THROW(std::runtime_error("ParameterSet::getParameterValue: parameter with key '" + key + "' is not defined."));
  return p->isSet();
}

void ParameterSet::mapParameter(std::string const& from, std::string const& to) {
  Parameter& target = mappingTarget(*this, from, to);
  // Only recorded here: the target keeps its value until the source is set or the mappings are
  // run. One source may have several targets. The identity flag lets getDependentConstraints count
  // the target's constraint as a limit on the source as well.
  internal->mappings.emplace(from, ParameterTransformation{to, [](boost::any const& v) { return v; }, true});
  // The target gets its value from the source, so buildContract no longer lists it.
  target.setHidden(true);
}

void ParameterSet::mapParameter(std::string const& from, std::string const& to,
                                std::function<boost::any(boost::any const&)> transform) {
  Parameter& target = mappingTarget(*this, from, to);
  // Not an identity: the target's constraint applies to the transformed value and says nothing
  // direct about the source.
  internal->mappings.emplace(from, ParameterTransformation{to, std::move(transform), false});
  target.setHidden(true);
}

// Runs the mappings of optional sources, so that defaults reach their targets without a call to
// setParameterValue. The targets then count as set, so a required target fed by a default passes
// sanityCheck. It starts from this set's own mappings and does not visit the children's in turn.
void ParameterSet::propagateOptionalDefaultValues() {
  ParameterUndoLog log;
  // One scope covers the whole loop, so a failure in a later mapping also undoes the earlier ones.
  UndoScope undo{log};
  for (auto const& entry : internal->mappings) {
    Parameter const* source = getParameterObject(entry.first);
    if (source == nullptr)
      QARN_THROW(std::runtime_error("Can't find parameter for key '" + entry.first +
                                    "' in ParameterSet::propagateOptionalDefaultValues."));
    // Required sources are left out; their values travel on when they are set.
    if (!source->isRequired()) setDependentParametersImpl(entry.first, log);
  }
  undo.committed = true;
}

// Runs the mappings from the key's current value without changing the parameter at the key itself.
void ParameterSet::setDependentParameters(std::string const& key) {
  ParameterUndoLog log;
  UndoScope undo{log};
  setDependentParametersImpl(key, log);
  undo.committed = true;
}

void ParameterSet::resolveDependenciesAlongPath(std::string const& key) {
  ParameterUndoLog log;
  UndoScope undo{log};
  resolveDependenciesAlongPathImpl(key, log);
  undo.committed = true;
}

// Applies this set's mappings that start at `key`. Targets are not followed further within the
// same set: with a -> b and b -> c both declared here, setting a changes b but not c.
void ParameterSet::setDependentParametersImpl(std::string const& key, ParameterUndoLog& log) {
  Parameter& source = requireParameter(key, "setDependentParameters");
  // Sets nearer to the parameter run their own mappings first, before this set's.
  resolveDependenciesAlongPathImpl(key, log);
  auto range = internal->mappings.equal_range(key);
  try {
    for (auto it = range.first; it != range.second; ++it) {
      ParameterTransformation const& mapping = it->second;
      boost::any sourceValue = source.getValue();
      boost::any result = mapping.transform(sourceValue);
      Parameter& target = requireParameter(mapping.target, "setDependentParameters");
      log.remember(target);
      // The target checks type and constraint itself, so a transform that returns another type is
      // refused here.
      target.setValue(result);
      // A target such as "x.q" lies in child x, which may map q onward itself.
      resolveDependenciesAlongPathImpl(mapping.target, log);
    }
  } catch (boost::bad_any_cast const&) {
    // A transform that casts to the wrong type ends here. The new exception carries the key and
    // the set's text, which the plain cast error lacks.
    QARN_THROW(boost::enable_error_info(boost::bad_any_cast())
               << errinfo_parameter_key(key) << errinfo_parameterset_info(toString()));
  }
}

void ParameterSet::resolveDependenciesAlongPathImpl(std::string const& key, ParameterUndoLog& log) {
  // Cuts the key at each dot from the right: for "a.b.p", set "a.b" handles "p", then set "a"
  // handles "b.p". The test for position 0 ends the loop, because 0 - 1 would wrap around and
  // start the search from the end again.
  for (auto dot = key.rfind('.'); dot != std::string::npos; dot = dot == 0 ? std::string::npos : key.rfind('.', dot - 1)) {
    auto set = findParameterSet(key.substr(0, dot));
    if (set) set->setDependentParametersImpl(key.substr(dot + 1), log);
  }
}

// Looks for a required parameter without a value, first in this set and then in its children, and
// stops at the first one found. With Policy::Warn, one call therefore logs at most one parameter.
bool ParameterSet::sanityCheck(Policy::type policy) const {
  for (auto const& [paramName, p] : internal->parameters) {
    if (!p.isRequired() || p.isSet()) continue;
    std::string full = getPath() + "." + paramName;
    if (policy == Policy::Throw) {
      QARN_THROW(RequiredParameterNotSet(full, p.toString()));
    } else if (policy == Policy::Warn) {
      std::string loggerName = "qarn.mavo.ParameterSet";
      // The set's name joins the logger name only if it is a valid component; otherwise the
      // general logger is used.
      if (isValidLoggerComponent(name)) loggerName += "." + name;
      auto logger = logging::Logger::getLogger(loggerName.c_str());
      logging::LoggerStream(logger, logging::Level::WARN)
          << "WARNING: Parameter " << full << " required but not set. Details: " << p.toString();
    }
    // Policies other than Throw end here with false, with or without a message.
    return false;
  }
  for (auto const& entry : internal->children)
    if (!entry.second->sanityCheck(policy)) return false;
  return true;
}

std::string ParameterSet::toString() const {
  std::string path = getPath();
  std::string text = "Parameters for ParameterSet path '" + path + "':\n\n";
  for (auto const& entry : internal->parameters) text += "    " + entry.second.toString() + "\n\n";
  text += "Mappings for ParameterSet path '" + path + "':\n\n";
  for (auto const& entry : internal->mappings) text += "    " + entry.first + " -> " + entry.second.target + "\n";
  text += "\n";
  // Children write their own headings with full paths, so their text is appended unchanged.
  for (auto const& entry : internal->children) text += entry.second->toString();
  return text;
}

// Collects the constraints that a value of this parameter must also meet because it is passed on
// unchanged to a mapped target.
std::vector<std::shared_ptr<IConstraint const>> ParameterSet::getDependentConstraints(Parameter const& parameter) const {
  std::vector<std::shared_ptr<IConstraint const>> result;
  auto range = internal->mappings.equal_range(parameter.getName());
  for (auto it = range.first; it != range.second; ++it) {
    if (!it->second.isIdentity) continue;
    Parameter const* target = getParameterObject(it->second.target);
    if (target != nullptr && target->getConstraint()) result.push_back(target->getConstraint());
  }
  return result;
}

std::string ParameterSet::constraintListToString(std::vector<std::shared_ptr<IConstraint const>> const& list) const {
  std::string text;
  for (std::size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i]->description();
  return text;
}

// Hands every parameter to the builder, hidden ones included, and leaves the filtering to it. Keys
// are relative to this set, whereas buildContract uses full paths from the root.
std::string ParameterSet::toFlatString(IContractBuilder& builder) const {
  for (auto const& key : getKeys()) {
    Parameter const* p = getParameterObject(key);
    builder.appendParameter(key, *p, constraintListToString(getDependentConstraints(*p)));
  }
  return builder.toString();
}

std::string ParameterSet::buildContract(IContractBuilder& builder) const {
  buildContractRecursive(builder);
  // Asked for once, after the whole tree has been visited.
  return builder.toString();
}

void ParameterSet::buildContractRecursive(IContractBuilder& builder) const {
  std::string path = getPath();
  bool first = true;
  for (auto const& [paramName, p] : internal->parameters) {
    if (p.isHidden()) continue;
    // The heading waits for the first visible parameter, so a set with only hidden ones gets none.
    if (first) builder.appendComment("Parameters for ParameterSet path '" + path + "':");
    first = false;
    builder.appendParameter(path.empty() ? paramName : path + "." + paramName, p,
                            constraintListToString(getDependentConstraints(p)));
  }
  for (auto const& entry : internal->children) entry.second->buildContractRecursive(builder);
}

}  // namespace qarn::mavo
