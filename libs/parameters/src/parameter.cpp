/*
 * Holds one named value with its constraint and guards each change to it. The type of the current
 * value fixes which type setValue accepts, and the constraint then decides on the value itself.
 * The print methods build the text that exceptions and listings show, with toString as the form
 * without dependent constraints.
 */
#include <parameters/parameter.hpp>

#include <parameters/parameter_exception.hpp>
#include <parameters/specification_exception.hpp>
#include <parameters/type_name.hpp>
#include <parameters/value_printer.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <utility>

namespace qarn::mavo {
namespace {

// Plain ASCII ranges, independent of the locale. The dot is refused, which leaves it free to
// separate the parts of a key in ParameterSet.
bool isNameCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '^' ||
         c == '_';
}

}  // namespace

Parameter::Parameter(std::string name_, std::string description_, boost::any defaultValue, bool required_,
                     std::shared_ptr<IConstraint const> constraint_)
    : name(std::move(name_)),
      description(std::move(description_)),
      value(std::move(defaultValue)),
      constraint(std::move(constraint_)),
      required(required_) {
  checkParameterName(name);
  // The default has to meet the constraint too, so a bad one fails at declaration.
  if (constraint) checkConstraint(value);
}

void Parameter::checkParameterName(std::string const& n) const {
  if (n.find(' ') != std::string::npos)
    throw SpecificationException("Parameter name cannot begin with a space.", toString());
  for (char c : n) {
    if (!isNameCharacter(static_cast<unsigned char>(c))) {
      // The message shows the character's number: a dot appears as 46, and byte 0xC3 as -61.
      throw SpecificationException("Parameter contains character '" + std::to_string(static_cast<int>(static_cast<signed char>(c))) +
                                       "' which is neither alphanumeric nor a space.",
                                   toString());
    }
  }
}

void Parameter::setValue(boost::any const& newValue) {
  if (newValue.empty())
    QARN_THROW(std::runtime_error("Parameter::setValue: argument '" + name + "' is an empty boost::any!"));
  // Types must be identical, so an int is refused for a double parameter. This comes before the
  // constraint, whose cast would throw boost::bad_any_cast on a foreign type.
  if (newValue.type() != value.type())
    QARN_THROW(std::runtime_error("Parameter::setValue: types don't match for argument '" + name + "'"));
  checkConstraint(newValue);
  // Assigned only after all checks, so a refused value leaves both the old value and the set flag
  // alone.
  value = newValue;
  set = true;
}

void Parameter::checkConstraint(boost::any const& candidate) const {
  if (constraint && !constraint->check(candidate)) {
    throw ParameterException(
        "Value '" + valueToString(candidate) + "' does not meet constraint: " + constraint->description(), toString());
  }
}

std::string Parameter::printDescription() const {
  return "\"desc\":\"" + description + "\" , \"required\":" + (required ? "true" : "false") +
         " , \"hidden\":" + (hidden ? "true" : "false");
}

std::string Parameter::getTypeDesc() const {
  std::string typeName = value.empty() ? std::string("void") : readableTypeName(value.type());
  return "\"type\":\"" + typeName + "\" , \"constraint\":" +
         (constraint ? "\"" + constraint->description() + "\"" : std::string("null"));
}

std::string Parameter::printWithOtherConstraints(std::string const& otherConstraints) const {
  // An int x with description d, required, visible, without constraint and holding 3 gives
  // {"name":"x" , "desc":"d" , "required":true , "hidden":false , "type":"int" , "constraint":null
  // , "value":3}.
  std::string text = "{\"name\":\"" + name + "\" , " + printDescription() + " , " + getTypeDesc();
  if (!otherConstraints.empty()) text += " , \"dependent constraints\":[" + otherConstraints + "]";
  text += " , \"value\":" + valueToString(value) + "}";
  return text;
}

std::string Parameter::toString() const { return printWithOtherConstraints(std::string()); }

}  // namespace qarn::mavo
