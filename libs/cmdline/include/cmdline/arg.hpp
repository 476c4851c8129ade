#pragma once

#include <boost/any.hpp>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TCLAPS {

class Visitor;
class ArgPrinter;

/// Abstract command-line option. Written "-" + flag (a flag has at most one character) or
/// "--" + long name. Options are shared objects: parsers, groups and owners hold
/// std::shared_ptr handles.
class Arg : public std::enable_shared_from_this<Arg> {
public:
  virtual ~Arg();

  /// Puts a shared handle to this option at the front of the list (std::bad_weak_ptr when
  /// the option is not held by a std::shared_ptr).
  virtual void addToList(std::list<std::shared_ptr<Arg>>& list);
  /// The option's value; empty for switches.
  virtual boost::any getValueAny() const;
  /// Offers the word args[*i]; true when this option took it (value options may advance *i).
  virtual bool processArg(int* i, std::vector<std::string>& args) = 0;
  /// Reads one value text (value options) or one word (switches) directly.
  virtual bool processArg(const std::string& value) = 0;
  /// Same non-empty flag, or same long name.
  virtual bool isEqual(const Arg& other) const;
  virtual bool isRequired() const;
  /// The word is "-" + flag (flag not empty) or "--" + long name.
  virtual bool argMatches(const std::string& word) const;
  /// Identity in messages: "-f (--name)" or "(--name)".
  virtual std::string toString() const;
  virtual std::string shortID(const std::string& valueId = "val") const;
  virtual std::string longID(const std::string& valueId = "val") const;
  /// Splits "name<delimiter>value" when the delimiter stands at position 2 or later.
  virtual void trimFlag(std::string& flag, std::string& value) const;
  virtual bool allowMore();
  virtual bool acceptsMultipleValues();
  /// Clears the set and exclusive-set flags.
  virtual void reset();
  /// Hands the long name to the printer.
  virtual void printMe() const;
  virtual bool isUnlabeled() const;
  /// The default value in the text form the option reads; none for an option without a value.
  virtual std::optional<std::string> defaultText() const;

  /// Ignore-rest state: while on, every ignorable option declines every word. The parser
  /// clears it when it is constructed, when a parse starts and when a parse ends.
  static bool& ignoreRestRef();

  /// Marker written over the letters of a combined switch word ("-ab") that have been used.
  static constexpr char blankChar() { return static_cast<char>(7); }

  const std::string& getFlag() const { return flag_; }
  const std::string& getName() const { return name_; }
  const std::string& getDescription() const { return description_; }
  const std::string& getRequireLabel() const { return requireLabel_; }
  void setRequireLabel(const std::string& label) { requireLabel_ = label; }
  /// Makes the option required (members of an exclusive-or group).
  void forceRequired() { required_ = true; }
  /// Shows the option as required in the usage text ("(required)" before its description)
  /// without making the parser demand it: its value may come from elsewhere (a configuration
  /// file), but a run needs one.
  void markRequired() { markedRequired_ = true; }
  bool isMarkedRequired() const { return markedRequired_; }
  /// Shows the default value in the usage text ("(default: ...)" after the description), for
  /// options whose default is what a run uses when the option is not given.
  void showDefault() { defaultShown_ = true; }
  bool isDefaultShown() const { return defaultShown_; }
  bool isValueRequired() const { return valueRequired_; }
  /// The already-set flag: the option has been processed (or a group partner was given).
  bool isSet() const { return alreadySet_; }
  bool isExclusiveSet() const { return xorSet_; }
  /// Marks the option set and exclusive-set: a member of a group whose partner was given.
  void xorSet() {
    alreadySet_ = true;
    xorSet_ = true;
  }
  bool isIgnoreable() const { return ignoreable_; }
  char getDelimiter() const { return delimiter_; }
  void setDelimiter(char c) { delimiter_ = c; }
  std::shared_ptr<ArgPrinter> getPrinter() const { return printer_; }
  /// Replaces the printer; an empty handle installs a new default printer.
  void setPrinter(std::shared_ptr<ArgPrinter> printer);
  std::shared_ptr<Visitor> getVisitor() const { return visitor_; }

protected:
  /// Throws SpecificationException when the flag has more than one character, when the
  /// flag is "-", "--" or " " (allowed only for "ignore_rest"), or when the long name
  /// starts with "-" or contains a blank.
  Arg(const std::string& flag, const std::string& name, const std::string& description, bool required,
      bool valueRequired, std::shared_ptr<Visitor> visitor);

  std::string flag_;
  std::string name_;
  std::string description_;
  bool required_;
  std::string requireLabel_ = "required";
  bool markedRequired_ = false;
  bool defaultShown_ = false;
  bool valueRequired_;
  bool alreadySet_ = false;
  std::shared_ptr<Visitor> visitor_;
  std::shared_ptr<ArgPrinter> printer_;
  bool ignoreable_ = true;
  bool xorSet_ = false;
  bool acceptsMultipleValues_ = false;
  char delimiter_ = ' ';
};

}  // namespace TCLAPS
