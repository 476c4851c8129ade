#pragma once

#include <parameters/constraint.hpp>

#include <boost/any.hpp>

#include <memory>
#include <string>

namespace qarn::mavo {

class ParameterSet;

/// A named, documented, type-erased setting with a default, flags and an optional constraint.
/// The type of the parameter is the type of its default; later values must have exactly that type.
class Parameter {
public:
  /// Throws SpecificationException for an invalid name and ParameterException (or boost::bad_any_cast)
  /// when the constraint rejects the default.
  Parameter(std::string name, std::string description, boost::any defaultValue, bool required,
            std::shared_ptr<IConstraint const> constraint);

  /// Accepts names made of letters, digits, "-", "^" and "_" (the empty name included).
  void checkParameterName(std::string const& name) const;

  /// Replaces the value; throws on an empty value, a type mismatch or a constraint violation and
  /// then leaves value and set flag unchanged.
  void setValue(boost::any const& newValue);

  /// Throws ParameterException when the constraint rejects `candidate`; does nothing without constraint.
  void checkConstraint(boost::any const& candidate) const;

  std::string const& getName() const { return name; }
  std::string getDescription() const { return description; }
  boost::any const& getValue() const { return value; }
  std::shared_ptr<IConstraint const> const& getConstraint() const { return constraint; }
  bool isRequired() const { return required; }
  bool isHidden() const { return hidden; }
  bool isSet() const { return set; }

  /// "desc", "required" and "hidden" members of the text form.
  std::string printDescription() const;
  /// "type" and "constraint" members of the text form.
  std::string getTypeDesc() const;
  /// The whole text form; a non-empty argument adds the "dependent constraints" member.
  std::string printWithOtherConstraints(std::string const& otherConstraints) const;
  std::string toString() const;

  /// True when both names are equal; nothing else is compared.
  bool isEqual(Parameter const& other) const { return name == other.name; }

private:
  friend class ParameterSet;

  void setHidden(bool h) { hidden = h; }
  void setRequired(bool r) { required = r; }
  /// Restores a state saved before a failed tree update.
  void restore(boost::any oldValue, bool oldSet) {
    value = std::move(oldValue);
    set = oldSet;
  }

  std::string name;
  std::string description;
  boost::any value;
  std::shared_ptr<IConstraint const> constraint;
  bool required;
  bool hidden = false;
  bool set = false;
};

}  // namespace qarn::mavo
