/*
 * Converts option text to numbers and reports bad text as std::invalid_argument naming the option.
 */
#include <synthcommon/option_values.hpp>

#include <cmath>
#include <stdexcept>

namespace synthcommon {

// Does not return; callers rely on that and go on without a check of their own.
void badOption(const std::string& option, const std::string& problem) {
  throw std::invalid_argument("option --" + option + ": " + problem);
}

double parseNumber(const std::string& option, const std::string& text) {
  double value = 0.0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // Comparing end with last rejects trailing text such as 1.5x; isfinite rejects inf and nan,
  // which from_chars accepts.
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
    badOption(option, "\"" + text + "\" is not a number");
  }
  return value;
}

std::uint32_t parseCount(const std::string& option, const std::string& text) {
  return parseInteger<std::uint32_t>(option, text);
}

}  // namespace synthcommon
