/*
 * Prints doubles with 17 significant digits, enough to read back the same value.
 */
#include <synthcommon/number_text.hpp>

#include <sstream>

namespace synthcommon {

std::string numberText(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

}  // namespace synthcommon
