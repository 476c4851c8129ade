/*
 * Writes an option to standard output as "name=value", or as the name alone when the value is
 * empty.
 */
#include <cmdline/arg_printer.hpp>

#include <iostream>

namespace TCLAPS {

ArgPrinter::~ArgPrinter() = default;

void ArgPrinter::print(const std::string& name, const std::string& value) const {
  std::cout << name;
  if (!value.empty()) std::cout << '=' << value;
  std::cout << std::endl;
}

void ArgPrinter::printValue(const std::string& name, const std::string& value) const { print(name, value); }

}  // namespace TCLAPS
