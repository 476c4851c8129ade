#pragma once

#include <cmdline/arg.hpp>

namespace TCLAPS {

/// Option without value: given once, it inverts its default value. Flags of switches can be
/// combined in one word ("-ab").
class SwitchArg : public Arg {
public:
  SwitchArg(const std::string& flag, const std::string& name, const std::string& description,
            bool defaultValue = false, std::shared_ptr<Visitor> visitor = {});

  bool processArg(int* i, std::vector<std::string>& args) override;
  bool processArg(const std::string& word) override;
  void reset() override;
  /// Prints the long name when the switch is on, nothing otherwise.
  void printMe() const override;

  /// Finds this switch's flag inside a combined switch word and overwrites it with the
  /// blank marker; true when found.
  bool combinedSwitchesMatch(std::string& word);
  /// Checks for a repeated or excluded switch, inverts the value, marks it set, visits.
  void commonProcessing();

  bool getValue() const { return value_; }

protected:
  bool value_;
  bool default_;
};

}  // namespace TCLAPS
