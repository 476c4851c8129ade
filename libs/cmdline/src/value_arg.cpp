/*
 * Implements options that carry a value: a scalar, a string, a list or a list of lists. The
 * word-based processArg recognises the option, finds its text in the same word or the next one,
 * and passes it to the member extractValue, as does the overload that receives the value directly.
 * That member parses into a copy, tests the constraint and then stores the result. valueToText
 * turns values back into text for printing, defaults and error messages.
 */
#include <cmdline/value_arg.hpp>

#include <cmdline/arg_exception.hpp>
#include <cmdline/arg_printer.hpp>
#include <cmdline/element_text.hpp>
#include <cmdline/list_text.hpp>
#include <cmdline/value_extraction.hpp>
#include <cmdline/visitor.hpp>
#include <qarn/diag/throw.hpp>

#include <iostream>
#include <stdexcept>
#include <type_traits>

namespace TCLAPS {
namespace {

template <class T>
std::shared_ptr<Constraint<T>> checkedConstraint(std::shared_ptr<Constraint<T>> constraint, const std::string& name) {
  // Runs inside the constructor's initialiser list, so an empty pointer is reported before the
  // constructor body calls shortID() on it.
  if (!constraint) QARN_THROW(SpecificationException("Constraint of a value argument must not be empty", "(--" + name + ")"));
  return constraint;
}

}  // namespace

// Strings are returned without quotes or escapes. The branches must be constexpr, since each
// helper accepts some of the types T can be.
template <class T>
std::string valueToText(const T& value) {
  if constexpr (std::is_same_v<T, std::string>)
    return value;
  else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>)
    return qarn::cmdline::printElement(value);
  else if constexpr (std::is_floating_point_v<T>)
    return qarn::cmdline::printShortest(value);
  else
    return qarn::cmdline::toListText(value);
}

template <class T>
ValueArg<T>::ValueArg(const std::string& flag, const std::string& name, const std::string& description, bool required,
                      T value, const std::string& typeDescription, std::shared_ptr<Visitor> visitor)
    : Arg(flag, name, description, required, true, std::move(visitor)),
      value_(value),
      default_(std::move(value)),
      typeDescription_(typeDescription) {}

template <class T>
ValueArg<T>::ValueArg(const std::string& flag, const std::string& name, const std::string& description, bool required,
                      T value, std::shared_ptr<Constraint<T>> constraint, std::shared_ptr<Visitor> visitor)
    : Arg(flag, name, description, required, true, std::move(visitor)),
      value_(value),
      default_(std::move(value)),
      constraint_(checkedConstraint(std::move(constraint), name)) {
  // The constraint supplies the text that shortID and longID show in place of a type name.
  typeDescription_ = constraint_->shortID();
}

template <class T>
ValueArg<T>::~ValueArg() = default;

template <class T>
bool ValueArg<T>::processArg(int* i, std::vector<std::string>& args) {
  if (ignoreable_ && ignoreRestRef()) return false;
  const std::string& word = args[static_cast<std::size_t>(*i)];
  // A marker after the first character means that switches have already used letters of this word,
  // so it cannot name a value option.
  if (word.length() > 1 && word.find(blankChar(), 1) != std::string::npos) return false;

  std::string flag = word;
  std::string value;
  trimFlag(flag, value);
  // On the command line (blank delimiter) "--name=value" in one word reads as "--name value".
  bool joined = false;
  // With a blank delimiter trimFlag does not split at '=', so "--size=3" fails the first match and
  // is split here at position 6 into "--size" and "3". Requiring at least 3 leaves room for a name
  // after the dashes. The first '=' splits, so later ones stay in the value.
  if (!argMatches(flag)) {
    const std::size_t equals = word.find('=');
    if (delimiter_ != ' ' || word.rfind("--", 0) != 0 || equals == std::string::npos || equals < 3) return false;
    flag = word.substr(0, equals);
    if (!argMatches(flag)) return false;
    value = word.substr(equals + 1);
    joined = true;
  }
  // Both "--name=" and "--name" leave value empty when the delimiter is '='. The shortened flag is
  // what tells them apart.
  const bool delimiterGiven = flag.length() < word.length();

  // A repeated value option overwrites the earlier value with a notice, unlike a switch, which
  // refuses. A conflict within an exclusive group is still an error.
  if (alreadySet_) {
    if (xorSet_) QARN_THROW(CmdLineParseException("Mutually exclusive argument already set!", toString()));
    std::cout << "Argument already set - overwriting: " << toString() << std::endl;
  }
  // With a delimiter other than a blank, the value must be in the same word; the next word is not
  // consulted.
  if (delimiter_ != ' ' && value.empty()) {
    // "name=" sets an empty text; every other type needs a value after the delimiter.
    if constexpr (std::is_same_v<T, std::string>) {
      if (!delimiterGiven) QARN_THROW(ArgParseException("Couldn't find delimiter for this argument!", toString()));
      // This path bypasses extractValue, so it has to test the constraint itself before clearing
      // the value.
      if (constraint_ && !constraint_->check(value))
        QARN_THROW(ArgException("Value '' does not meet constraint: " + constraint_->description(), toString()));
      value_.clear();
    } else {
      QARN_THROW(ArgParseException("Couldn't find delimiter for this argument!", toString()));
    }
  } else if (!value.empty() || joined) {
    // A joined but empty value, as in "--name=", also comes here rather than taking the next word.
    // Strings accept it as empty; numbers and lists are refused by the extraction.
    extractValue(value);
  } else {
    // Advancing the caller's index marks the next word as consumed, so it is not tried as an
    // option of its own.
    ++*i;
    if (static_cast<std::size_t>(*i) >= args.size())
      QARN_THROW(ArgParseException("Missing a value for this argument!", toString()));
    extractValue(args[static_cast<std::size_t>(*i)]);
  }
  // Reached after extraction has succeeded, so a rejected value does not mark the option as set.
  alreadySet_ = true;
  if (visitor_) visitor_->visit();
  return true;
}

// Takes the value itself, not a word naming the option. It replaces any earlier value without a
// notice and does not run the visitor.
template <class T>
bool ValueArg<T>::processArg(const std::string& value) {
  extractValue(value);
  alreadySet_ = true;
  return true;
}

template <class T>
void ValueArg<T>::extractValue(const std::string& text) {
  // Parsing and the constraint test work on this copy, so value_ keeps its old content when either
  // throws.
  T value = value_;
  try {
    // The qualification is needed because the member of the same name hides the free function.
    TCLAPS::extractValue(value, text);
  } catch (const ArgParseException& e) {
    // The free function knows no option and reports "undefined", so the error is raised again with
    // this option's identity.
    QARN_THROW(ArgParseException(e.error(), toString()));
  } catch (const std::runtime_error& e) {
    // A list the parser refuses ("Error while parsing vector input. ...", or an element it cannot
    // read) is told with the key and the value given, wherever the value came from.
    if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
      throw;
    } else {
      QARN_THROW(ArgParseException(std::string(e.what()) + " (value given: '" + text + "')", toString()));
    }
  }
  if (constraint_ && !constraint_->check(value))
    QARN_THROW(ArgException("Value '" + valueToText(value) + "' does not meet constraint: " + constraint_->description(),
                            toString()));
  value_ = std::move(value);
}

template <class T>
boost::any ValueArg<T>::getValueAny() const {
  // Holds a copy of the value; reading it back needs an any_cast to exactly T.
  return boost::any(value_);
}

template <class T>
void ValueArg<T>::reset() {
  Arg::reset();
  value_ = default_;
}

template <class T>
std::string ValueArg<T>::shortID(const std::string&) const {
  // The caller's placeholder, such as "val", is ignored in favour of the option's own type text.
  return Arg::shortID(typeDescription_);
}

template <class T>
std::string ValueArg<T>::longID(const std::string&) const {
  return Arg::longID(typeDescription_);
}

template <class T>
void ValueArg<T>::printMe() const {
  std::shared_ptr<ArgPrinter> printer = printer_;
  if (printer) printer->printValue(name_, valueToText(value_));
}

template <class T>
std::optional<std::string> ValueArg<T>::defaultText() const {
  // A default is present for every value option, even if its text is empty; the usage output shows
  // that case as a pair of quotes.
  return valueToText(default_);
}

// Instantiates the class and valueToText for an element type, its list and its list of lists. The
// template bodies are in this source file, so other types would not link.
#define TCLAPS_VALUE_ARG(E)                                                   \
  template class ValueArg<E>;                                                \
  template class ValueArg<std::vector<E>>;                                   \
  template class ValueArg<std::vector<std::vector<E>>>;                      \
  template std::string valueToText(const E&);                                \
  template std::string valueToText(const std::vector<E>&);                   \
  template std::string valueToText(const std::vector<std::vector<E>>&);
TCLAPS_VALUE_ARG(bool)
TCLAPS_VALUE_ARG(int)
TCLAPS_VALUE_ARG(float)
TCLAPS_VALUE_ARG(double)
TCLAPS_VALUE_ARG(std::string)
#undef TCLAPS_VALUE_ARG

}  // namespace TCLAPS
