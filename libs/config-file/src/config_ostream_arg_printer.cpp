#include <config-file/config_ostream_arg_printer.hpp>

#include <utility>

namespace TCLAPS {

ConfigOstreamArgPrinter::ConfigOstreamArgPrinter(std::shared_ptr<std::ostream> stream) : stream_(std::move(stream)) {}

ConfigOstreamArgPrinter::~ConfigOstreamArgPrinter() = default;

void ConfigOstreamArgPrinter::print(const std::string& name, const std::string& value) const {
  *stream_ << name;
  if (!value.empty()) *stream_ << '=' << value;
  *stream_ << '\n' << std::flush;
}

void ConfigOstreamArgPrinter::printValue(const std::string& name, const std::string& value) const {
  // A value option always gets its "=", so that an empty text reads back as an empty text.
  *stream_ << name << '=' << value << '\n' << std::flush;
}

}  // namespace TCLAPS
