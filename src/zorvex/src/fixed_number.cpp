/*
 * Writes numbers through std::to_chars, so the text does not depend on the stream's locale,
 * precision or flags.
 */
#include <zorvex/algos/fixed_number.hpp>

#include <charconv>
#include <sstream>
#include <string>
#include <system_error>

namespace qarn::zvx {

void putFixed(std::ostream& out, double value, int decimals) {
  // With six decimals this holds a sign, 88 integer digits and the point, so only larger values
  // need the heap.
  char buffer[96];
  auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error == std::errc()) {
    out.write(buffer, end - buffer);
    return;
  }
  // Huge magnitudes need more room: a double has at most 309 integer digits.
  std::string text(320 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals), '\0');
  // A sign, 309 digits and the point take 311 of the 320 characters, and the requested decimals
  // are added on top.
  auto const wide = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  out.write(text.data(), wide.ptr - text.data());
}

std::string fixedText(double value, int decimals) {
  std::ostringstream out;
  putFixed(out, value, decimals);
  return out.str();
}

void putInteger(std::ostream& out, std::int64_t value) {
  // A signed 64-bit value needs at most 19 digits and a sign.
  char buffer[24];
  auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}

void putUnsigned(std::ostream& out, std::uint64_t value) {
  char buffer[24];
  auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.write(buffer, result.ptr - buffer);
}

}  // namespace qarn::zvx
