/*
 * Reads the size and backup-count settings by hand, so that malformed text gives a default instead
 * of an exception. Both parsers must consume the whole text, and both check the range while
 * reading digits.
 */
#include "size_text.hpp"

#include <cctype>
#include <limits>

namespace qarn::logging::impl {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Binary exponent of a unit letter, or -1.
int unitShift(char c) {
  switch (c) {
    case 'B': return 0;
    case 'K': case 'k': return 10;
    case 'M': return 20;
    case 'G': return 30;
    case 'T': return 40;
    case 'E': return 60;
    case 'Z': return 70;
    case 'Y': return 80;
    default: return -1;
  }
}

}  // namespace

std::int64_t parseMaxFileSize(std::string const& text) {
  constexpr std::int64_t fallback = RollingFileLimits::defaultMaxFileSize;
  std::size_t i = 0, n = text.size();
  while (i < n && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= n || !isDigit(text[i])) return fallback;
  std::int64_t number = 0;
  for (; i < n && isDigit(text[i]); ++i) {
    int d = text[i] - '0';
    // Tests before multiplying, since signed overflow is undefined: number * 10 + d fits exactly
    // when number is at most (max - d) / 10.
    if (number > (std::numeric_limits<std::int64_t>::max() - d) / 10) return fallback;
    number = number * 10 + d;
  }
  while (i < n && isSpace(text[i])) ++i;
  int shift = 0;
  if (i < n) {
    shift = unitShift(text[i]);
    if (shift < 0) return fallback;
    ++i;
    if (i < n && text[i] == 'i') ++i;
    // Takes the rest of the unit: in "10 MiB", M has set the shift to 20, then "i" and "B" are
    // skipped. Anything left after trailing spaces makes the text malformed.
    if (i < n && (text[i] == 'B' || text[i] == ' ' || text[i] == '\t')) ++i;
    while (i < n && isSpace(text[i])) ++i;
    if (i != n) return fallback;
  }
  // Zero is settled before the sign and the shift are judged, so "-0" and "0Y" both turn rolling
  // off instead of giving the default.
  if (number == 0) return 0;  // also minus zero
  if (negative) return fallback;
  // A product beyond the signed 64-bit range is treated as malformed.
  if (shift >= 63 || number > (std::numeric_limits<std::int64_t>::max() >> shift)) return fallback;
  std::int64_t value = number << shift;
  // "10M" becomes 10 << 20 = 10485760, while "5K" becomes 5120 and is raised to 10240.
  return value < RollingFileLimits::minMaxFileSize ? RollingFileLimits::minMaxFileSize : value;
}

std::int32_t parseMaxBackups(std::string const& text) {
  constexpr std::int32_t fallback = RollingFileLimits::defaultMaxBackups;
  std::size_t i = 0, n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= n) return fallback;
  std::int64_t number = 0;
  for (; i < n; ++i) {
    if (!isDigit(text[i])) return fallback;
    number = number * 10 + (text[i] - '0');
    // Checking after each digit keeps the 64-bit accumulator far from overflow, however long the
    // text is.
    if (number > std::numeric_limits<std::int32_t>::max()) return fallback;
  }
  if (negative || number <= 0) return fallback;
  return static_cast<std::int32_t>(number);
}

}  // namespace qarn::logging::impl
