/*
 * Writes a 64-bit number as hexadecimal text; sixteen digits hold the largest value.
 */
#include "qdx2sql/hex_text.hpp"

#include <charconv>

namespace qarn::io {

std::string hexText(std::uint64_t value) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  return std::string(digits, result.ptr);
}

}  // namespace qarn::io
