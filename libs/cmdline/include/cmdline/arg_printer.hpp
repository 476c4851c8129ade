#pragma once

#include <string>

namespace TCLAPS {

/// Receives an option's long name and value text when the option prints itself.
/// The default writes the name, "=" and the value when the value is not empty, and a
/// newline to standard output.
class ArgPrinter {
public:
  virtual ~ArgPrinter();
  virtual void print(const std::string& name, const std::string& value) const;
  /// Called by options that carry a value, also when their value text is empty, so that a
  /// printer can tell "name" with an empty value from a switch; forwards to print().
  virtual void printValue(const std::string& name, const std::string& value) const;
};

}  // namespace TCLAPS
