/*
 * Holds the behaviour options share: it checks flag and name on construction, matches command line
 * words against them, builds the spellings used in usage texts and keeps the set state.
 * CmdLine::add compares a new option with the registered ones, sets its delimiter and then calls
 * addToList. The ignore-rest state lives here as well and is common to all parsers in the process.
 */
#include <cmdline/arg.hpp>

#include <cmdline/arg_exception.hpp>
#include <cmdline/arg_printer.hpp>
#include <cmdline/visitor.hpp>
#include <qarn/diag/throw.hpp>

namespace TCLAPS {

Arg::Arg(const std::string& flag, const std::string& name, const std::string& description, bool required,
         bool valueRequired, std::shared_ptr<Visitor> visitor)
    : flag_(flag),
      name_(name),
      description_(description),
      required_(required),
      valueRequired_(valueRequired),
      visitor_(std::move(visitor)),
      printer_(std::make_shared<ArgPrinter>()) {
  if (flag_.length() > 1)
    QARN_THROW(SpecificationException("Argument flag can only be one character long", toString()));
  // "ignore_rest" is exempt because CmdLine registers that switch with the flag "-", which makes
  // argMatches accept the word "--".
  if (name_ != "ignore_rest" && (flag_ == "-" || flag_ == "--" || flag_ == " "))
    QARN_THROW(SpecificationException("Argument flag cannot be either '-' or '--' or a space.", toString()));
  if (name_.rfind("-", 0) == 0 || name_.find(' ') != std::string::npos)
    QARN_THROW(SpecificationException("Argument name begin with either '-' or '--' or space.", toString()));
}

Arg::~Arg() = default;

bool& Arg::ignoreRestRef() {
  static bool ignoreRest = false;
  return ignoreRest;
}

// Prepending means that parse offers a word to the option added last first. The option must
// already be owned by a shared_ptr, or shared_from_this throws.
void Arg::addToList(std::list<std::shared_ptr<Arg>>& list) { list.push_front(shared_from_this()); }

boost::any Arg::getValueAny() const { return {}; }

// Empty flags are not compared; otherwise two options that have only a long name would count as
// duplicates.
bool Arg::isEqual(const Arg& other) const {
  return (!flag_.empty() && flag_ == other.flag_) || name_ == other.name_;
}

bool Arg::isRequired() const { return required_; }

bool Arg::argMatches(const std::string& word) const {
  return (!flag_.empty() && word == "-" + flag_) || word == "--" + name_;
}

std::string Arg::toString() const {
  std::string s;
  if (!flag_.empty()) s += "-" + flag_ + " ";
  s += "(--" + name_ + ")";
  return s;
}

// With flag "n", a blank delimiter and a required value, an optional option gives "[-n <val>]".
std::string Arg::shortID(const std::string& valueId) const {
  std::string id = flag_.empty() ? "--" + name_ : "-" + flag_;
  if (valueRequired_) id += std::string(1, delimiter_) + "<" + valueId + ">";
  if (!required_) id = "[" + id + "]";
  return id;
}

std::string Arg::longID(const std::string& valueId) const {
  std::string id;
  const std::string placeholder = valueRequired_ ? std::string(1, delimiter_) + "<" + valueId + ">" : std::string();
  if (!flag_.empty()) id += "-" + flag_ + placeholder + ",  ";
  id += "--" + name_ + placeholder;
  return id;
}

// Splits at the first delimiter: with "=", "-n=5" becomes flag "-n" and value "5". A delimiter
// before index 2, as in "n=5", is not a split point, and both strings then stay as they were.
void Arg::trimFlag(std::string& flag, std::string& value) const {
  std::size_t pos = flag.find(delimiter_);
  if (pos == std::string::npos || pos < 2) return;
  value = flag.substr(pos + 1);
  flag = flag.substr(0, pos);
}

bool Arg::allowMore() { return false; }

bool Arg::acceptsMultipleValues() { return acceptsMultipleValues_; }

void Arg::reset() {
  xorSet_ = false;
  alreadySet_ = false;
}

void Arg::printMe() const {
  if (printer_) printer_->print(name_, "");
}

bool Arg::isUnlabeled() const { return false; }

std::optional<std::string> Arg::defaultText() const { return std::nullopt; }

// A null printer selects the default one, so printer_ is not left empty.
void Arg::setPrinter(std::shared_ptr<ArgPrinter> printer) {
  printer_ = printer ? std::move(printer) : std::make_shared<ArgPrinter>();
}

}  // namespace TCLAPS
