#pragma once

#include <cmdline/arg.hpp>
#include <cmdline/constraint.hpp>

#include <memory>
#include <string>
#include <vector>

namespace TCLAPS {

/// Option with one typed value, given as "--name value" or "--name=value" (or "name=value" in a
/// configuration line, where the delimiter is "="). Defined for bool, int, float, double, std::string and
/// lists and lists of lists of these.
template <class T>
class ValueArg : public Arg {
public:
  /// `typeDescription` is the value placeholder shown in usage texts.
  ValueArg(const std::string& flag, const std::string& name, const std::string& description, bool required,
           T value, const std::string& typeDescription, std::shared_ptr<Visitor> visitor = {});
  /// The placeholder is the constraint's shortID(); the constraint is not applied to `value`.
  ValueArg(const std::string& flag, const std::string& name, const std::string& description, bool required,
           T value, std::shared_ptr<Constraint<T>> constraint, std::shared_ptr<Visitor> visitor = {});
  ~ValueArg() override;

  /// Takes args[*i] when it names this option; the value is the text after the delimiter (or,
  /// with the blank delimiter, after "=") in the same word or else the next word (whatever it
  /// looks like). A repeated option
  /// writes "Argument already set - overwriting: " and takes the new value.
  bool processArg(int* i, std::vector<std::string>& args) override;
  /// Reads the value text and marks the option set; always true.
  bool processArg(const std::string& value) override;
  boost::any getValueAny() const override;
  void reset() override;
  std::string shortID(const std::string& valueId = "val") const override;
  std::string longID(const std::string& valueId = "val") const override;
  /// Hands the long name and the value text to the printer (printValue).
  void printMe() const override;
  /// The default as printMe writes a value.
  std::optional<std::string> defaultText() const override;

  const T& getValue() const { return value_; }
  const std::string& getTypeDescription() const { return typeDescription_; }

protected:
  /// Reads the text into the value and checks the constraint; on failure the value stays.
  void extractValue(const std::string& text);

private:
  T value_;
  T default_;
  std::string typeDescription_;
  std::shared_ptr<Constraint<T>> constraint_;
};

/// The value as printMe writes it: bool "1"/"0", int in decimal, float and double in their
/// shortest exact form, text unchanged, lists in their list text form.
template <class T>
std::string valueToText(const T& value);

#define TCLAPS_VALUE_ARG_EXTERN(E)                                                                              \
  extern template class ValueArg<E>;                                                                           \
  extern template class ValueArg<std::vector<E>>;                                                              \
  extern template class ValueArg<std::vector<std::vector<E>>>;                                                 \
  extern template std::string valueToText(const E&);                                                           \
  extern template std::string valueToText(const std::vector<E>&);                                              \
  extern template std::string valueToText(const std::vector<std::vector<E>>&);
TCLAPS_VALUE_ARG_EXTERN(bool)
TCLAPS_VALUE_ARG_EXTERN(int)
TCLAPS_VALUE_ARG_EXTERN(float)
TCLAPS_VALUE_ARG_EXTERN(double)
TCLAPS_VALUE_ARG_EXTERN(std::string)
#undef TCLAPS_VALUE_ARG_EXTERN

}  // namespace TCLAPS
