#pragma once

#include <cmdline/arg_printer.hpp>

#include <memory>
#include <ostream>
#include <string>

namespace TCLAPS {

/// Writes option values as configuration-file lines: "name=value" for a value option (also
/// "name=" when the value text is empty), the bare name for a switch that is on.
class ConfigOstreamArgPrinter : public ArgPrinter {
public:
  explicit ConfigOstreamArgPrinter(std::shared_ptr<std::ostream> stream);
  ~ConfigOstreamArgPrinter() override;

  void print(const std::string& name, const std::string& value) const override;
  void printValue(const std::string& name, const std::string& value) const override;

private:
  std::shared_ptr<std::ostream> stream_;
};

}  // namespace TCLAPS
