#pragma once

#include <cmdline/switch_arg.hpp>

namespace TCLAPS {

/// Switch that counts how often it is given; it may be given any number of times.
class MultiSwitchArg : public SwitchArg {
public:
  MultiSwitchArg(const std::string& flag, const std::string& name, const std::string& description,
                 int initialCount = 0, std::shared_ptr<Visitor> visitor = {});

  using SwitchArg::processArg;
  bool processArg(int* i, std::vector<std::string>& args) override;
  std::string shortID(const std::string& valueId = "val") const override;
  std::string longID(const std::string& valueId = "val") const override;
  /// Restores the count only; the set flags stay as they are.
  void reset() override;
  /// Prints the long name once per count.
  void printMe() const override;

  int getValue() const { return count_; }

private:
  int count_;
  int defaultCount_;
};

}  // namespace TCLAPS
