#pragma once

#include <parameters/i_contract_builder.hpp>
#include <parameters/i_parameterset.hpp>
#include <parameters/parameter.hpp>
#include <parameters/parameter_exception.hpp>

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qarn::mavo {

class ParameterSetInternal;
class ParameterUndoLog;
struct ParameterUndoLogEntry;
struct UndoScope;

/// A named tree of parameters addressed by dotted keys ("child.grandchild.name"), with mappings
/// that pass a source parameter's value on to other parameters.
///
/// Every operation that changes values is all-or-nothing: when it fails, every parameter of the
/// tree holds the value and set flag it had before the call.
class ParameterSet : public IParameterSet {
public:
  /// Reaction of `sanityCheck` to a required parameter without value.
  struct Policy {
    enum type { Ignore = 0, Warn = 1, Throw = 2 };
  };

  explicit ParameterSet(std::string const& name);
  /// Deep copy; the copy is a root.
  ParameterSet(ParameterSet const& other);
  ParameterSet& operator=(ParameterSet const&) = delete;
  ~ParameterSet() override;

  using IParameterSet::addParameter;
  /// Declares a parameter; a second declaration of the same name is ignored (the first wins).
  void addParameter(std::string const& name, std::string const& description, boost::any defaultValue, bool required,
                    std::shared_ptr<IConstraint const> constraint) override;

  /// Attaches `child` itself under its name, replacing a child of the same name.
  void addChildParameterSet(std::unique_ptr<ParameterSet> child);
  /// Attaches a deep copy of `child`.
  void addChildParameterSet(ParameterSet&& child);
  void addChildParameterSet(ParameterSet const& child);
  void setParent(ParameterSet* newParent);

  std::shared_ptr<ParameterSet> getChildParameterSet(std::string const& name);
  std::shared_ptr<ParameterSet const> getChildParameterSet(std::string const& name) const;
  /// The descendant addressed by a dotted path, or an empty handle.
  std::shared_ptr<ParameterSet> findParameterSet(std::string const& path);
  std::shared_ptr<ParameterSet const> findParameterSet(std::string const& path) const;
  /// The parameter addressed by a dotted key, or nullptr.
  Parameter* getParameterObject(std::string const& key);
  Parameter const* getParameterObject(std::string const& key) const;

  std::string const& getName() const { return name; }
  /// Renames a root set (a workflow names the definition of each child after the child node).
  void setName(std::string const& newName) { name = newName; }
  /// Empty for a root, otherwise the names from below the root down to this set, joined by ".".
  std::string getPath() const;
  std::vector<std::string> getKeys() const;
  void getKeys(std::string const& prefix, std::vector<std::string>& out) const;
  /// True when the set has neither parameters nor child sets.
  bool empty() const;

  void setParameterValue(std::string const& key, boost::any const& value);
  void setAndHideParameter(std::string const& key, boost::any const& value);
  void hideParameter(std::string const& key);
  void unhideParameter(std::string const& key);
  /// Changes whether `key` needs a value before a run: a workflow that derives a node's required
  /// value itself does not require it of the user. Throws for an unknown key.
  void setParameterRequired(std::string const& key, bool required);

  boost::any const& getParameterValueAny(std::string const& key) override;
  boost::any const& getParameterValueAny(std::string const& key) const override;
  bool isParameterSet(std::string const& key) const;

  /// Declares that setting `from` writes its value into `to`; hides `to`.
  void mapParameter(std::string const& from, std::string const& to);
  void mapParameter(std::string const& from, std::string const& to,
                    std::function<boost::any(boost::any const&)> transform);
  /// Passes the defaults of optional mapping sources on to their targets.
  void propagateOptionalDefaultValues();
  void setDependentParameters(std::string const& key);
  void resolveDependenciesAlongPath(std::string const& key);

  /// True when every required parameter of the tree has a value. With Throw a missing one throws
  /// std::invalid_argument; with Warn it is logged. The policy applies to the child sets too.
  bool sanityCheck(Policy::type policy) const;

  std::string toString() const override;

  std::vector<std::shared_ptr<IConstraint const>> getDependentConstraints(Parameter const& parameter) const;
  std::string constraintListToString(std::vector<std::shared_ptr<IConstraint const>> const& list) const;

  /// Feeds every parameter (keys relative to this set, hidden ones included) to `builder`.
  std::string toFlatString(IContractBuilder& builder) const;
  /// Feeds the visible parameters (keys relative to the root) with a comment per set to `builder`.
  std::string buildContract(IContractBuilder& builder) const;
  void buildContractRecursive(IContractBuilder& builder) const;

private:
  void setParameterValueImpl(std::string const& key, boost::any const& value, ParameterUndoLog& log);
  void setDependentParametersImpl(std::string const& key, ParameterUndoLog& log);
  void resolveDependenciesAlongPathImpl(std::string const& key, ParameterUndoLog& log);
  Parameter& requireParameter(std::string const& key, char const* operation);

  friend struct UndoScope;
  static void restoreParameter(ParameterUndoLogEntry& entry);

  std::unique_ptr<ParameterSetInternal> internal;
  std::string name;
  ParameterSet* parent = nullptr;
};

}  // namespace qarn::mavo
