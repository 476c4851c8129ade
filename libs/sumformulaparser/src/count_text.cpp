#include "count_text.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

namespace qarn::sumformula::detail {

void appendShortCount(std::string& out, double value) {
  std::array<char, 64> buffer{};
  auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
  out.append(buffer.data(), result.ptr);
}

void appendPlainCount(std::string& out, double value) {
  // The longest shortest-round-trip fixed form of a double (the smallest subnormal) has 2 + 324 + 1
  // characters; 400 leave room for a sign.
  std::array<char, 400> buffer{};
  auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (result.ec == std::errc()) {
    out.append(buffer.data(), result.ptr);
  } else {
    appendShortCount(out, value);
  }
}

double readCount(std::string_view digits) {
  double value = 0.0;
  auto const result = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  if (result.ec == std::errc()) return value;
  if (result.ec == std::errc::result_out_of_range) {
    // Too large when a non-zero digit stands before the point, too small otherwise.
    for (char c : digits) {
      if (c == '.') break;
      if (c != '0') return std::numeric_limits<double>::infinity();
    }
    return 0.0;
  }
  return 0.0;  // no digits at all (a lone point)
}

}  // namespace qarn::sumformula::detail
