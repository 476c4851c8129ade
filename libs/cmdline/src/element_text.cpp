/*
 * Converts single values between text and int, float, double, bool or string. The parsers must
 * consume the whole text, skip no blanks, and on failure return false with the destination
 * untouched. Floating-point text is first checked against a decimal grammar and then converted by
 * std::from_chars, so the result does not depend on the locale. Printing has two forms: a fixed
 * number of significant digits, or the shortest text that reads back to the same value.
 */
#include <cmdline/element_text.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qarn::cmdline {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only a is lowered, so b must be given in lower case.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != b[i]) return false;
  return true;
}

// Checks the decimal grammar: digits with an optional point (at least one digit),
// then optionally "e"/"E", an optional sign and one or more digits. Returns the decimal
// exponent of the leading non-zero digit (saturated), used to tell overflow from
// underflow when the conversion reports a range error.
bool checkDecimal(std::string_view body, long& magnitude) {
  std::size_t i = 0;
  std::size_t intDigits = 0;
  std::size_t fracDigits = 0;
  long firstNonZero = 0;  // position relative to the decimal point, 1 = units digit
  bool seenNonZero = false;
  while (i < body.size() && isDigit(body[i])) {
    if (!seenNonZero && body[i] != '0') {
      seenNonZero = true;
      firstNonZero = 0;
    }
    if (seenNonZero) ++firstNonZero;
    ++intDigits;
    ++i;
  }
  if (i < body.size() && body[i] == '.') {
    ++i;
    long pos = 0;
    while (i < body.size() && isDigit(body[i])) {
      --pos;
      if (!seenNonZero && body[i] != '0') {
        seenNonZero = true;
        // In "0.05" the 5 is at pos -2, giving -1 here and a magnitude of -2, as in 5e-2.
        firstNonZero = pos + 1;
      }
      ++fracDigits;
      ++i;
    }
  }
  if (intDigits + fracDigits == 0) return false;
  long exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
      negative = body[i] == '-';
      ++i;
    }
    // Rejects "1e" and "1e+". For "1ex" the digit loop reads nothing and the final length check
    // fails.
    if (i >= body.size()) return false;
    while (i < body.size() && isDigit(body[i])) {
      // Further digits are read but ignored once the limit is reached, so the exponent stays below
      // 1000000000 and cannot overflow a long.
      if (exponent < 100000000) exponent = exponent * 10 + (body[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  if (i != body.size()) return false;
  // "12.5e3" gives 2 - 1 + 3 = 4, as in 1.25e4. A text of zeros gives 0, whatever its exponent.
  magnitude = seenNonZero ? firstNonZero - 1 + exponent : 0;
  return true;
}

template <class F>
bool parseFloating(std::string_view text, F& out) {
  if (text.empty()) return false;
  bool negative = false;
  std::string_view body = text;
  // The sign is taken off here because std::from_chars does not accept a leading "+". A second
  // sign then fails checkDecimal.
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (equalsNoCase(body, "nan")) {
    out = std::copysign(std::numeric_limits<F>::quiet_NaN(), negative ? F(-1) : F(1));
    return true;
  }
  if (equalsNoCase(body, "inf") || equalsNoCase(body, "infinity")) {
    out = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
    return true;
  }
  long magnitude = 0;
  if (!checkDecimal(body, magnitude)) return false;
  F value{};
  auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports both directions with the same error and leaves value unset. "1e999" has
    // magnitude 999 and is refused, while "1e-999" has -999 and becomes zero; "-1e-999" becomes
    // negative zero.
    if (magnitude > 0) return false;  // overflow
    value = F(0);                     // underflow below the smallest subnormal
  } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

template <class F>
std::string toChars(F value, int precision, bool shortest) {
  // At 17 significant digits the longest double takes 24 characters, with sign, point and
  // exponent, so 64 leave ample room. The precision is ignored when shortest is set.
  std::array<char, 64> buffer{};
  auto result = shortest ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general)
                         : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general,
                                         precision);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

bool parseElement(std::string_view text, int& out) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return false;
  for (char c : body)
    if (!isDigit(c)) return false;
  long long magnitude = 0;
  for (char c : body) {
    magnitude = magnitude * 10 + (c - '0');
    // The limit is the magnitude of the smallest 32-bit int, so "-2147483648" passes. A positive
    // 2147483648 also gets through the loop and is refused by the max() test below. Leaving early
    // keeps long inputs from overflowing magnitude.
    if (magnitude > 2147483648LL) return false;
  }
  long long value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(value);
  return true;
}

bool parseElement(std::string_view text, float& out) { return parseFloating(text, out); }

bool parseElement(std::string_view text, double& out) { return parseFloating(text, out); }

bool parseElement(std::string_view text, bool& out) {
  if (text.empty()) return false;
  char last = text.back();
  if (last != '0' && last != '1') return false;
  std::string_view before = text.substr(0, text.size() - 1);
  // "-" is removed only before a final 0, so "-0" reads as false but "-1" is refused. What is left
  // must be zeros.
  if (!before.empty() && (before.front() == '+' || (before.front() == '-' && last == '0'))) before.remove_prefix(1);
  for (char c : before)
    if (c != '0') return false;
  out = last == '1';
  return true;
}

bool parseElement(std::string_view text, std::string& out) {
  out.assign(text);
  return true;
}

std::string printElement(int value) { return std::to_string(value); }

std::string printElement(float value) { return toChars(static_cast<double>(value), 9, false); }

// 17 significant digits restore any double; 0.1 prints as "0.10000000000000001".
std::string printElement(double value) { return toChars(value, 17, false); }

std::string printElement(bool value) { return value ? "1" : "0"; }

std::string printElement(const std::string& value) { return value; }

// The value must stay a float here: 0.1f gives "0.1", whereas its widened double would need
// "0.10000000149011612".
std::string printShortest(float value) { return toChars(value, 0, true); }

std::string printShortest(double value) { return toChars(value, 0, true); }

}  // namespace qarn::cmdline
