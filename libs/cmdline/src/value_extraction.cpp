#include <cmdline/value_extraction.hpp>

#include <cmdline/arg_exception.hpp>
#include <cmdline/element_text.hpp>
#include <cmdline/list_text.hpp>
#include <qarn/diag/throw.hpp>

#include <sstream>
#include <string_view>
#include <type_traits>

namespace TCLAPS {
namespace {

[[noreturn]] void couldNotRead(const std::string& text) {
  QARN_THROW(ArgParseException("Couldn't read argument value from string '" + text + "'", "undefined"));
}

[[noreturn]] void moreThanOne(const std::string& text) {
  QARN_THROW(ArgParseException("More than one valid value parsed from string '" + text + "'", "undefined"));
}

// Blank characters a formatted stream extraction skips (classic locale).
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number token at the start of `s`: the characters a formatted extraction
// would take for this type. Whatever follows the token is a second value. A formatted stream
// read takes no word for a number, so "nan", "inf" and "infinity" give no token and are refused
// (a NaN threshold would silently disable every comparison with it); list elements have their
// own grammar, which keeps those words.
template <class T>
std::size_t numberTokenLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size() || !(isDigit(s[i]) || (std::is_floating_point_v<T> && s[i] == '.'))) return 0;
  if constexpr (std::is_floating_point_v<T>) {
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && isDigit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < s.size() && isDigit(s[i])) ++i;
    }
  } else {
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  return i;
}

template <class T>
void extractScalar(T& dest, const std::string& text) {
  if (text.empty()) couldNotRead(text);
  std::string_view rest = text;
  while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
  const std::size_t tokenLength = numberTokenLength<T>(rest);
  T value{};
  if (tokenLength == 0 || !qarn::cmdline::parseElement(rest.substr(0, tokenLength), value)) couldNotRead(text);
  if (tokenLength < rest.size()) moreThanOne(text);
  dest = value;
}

void extractText(std::string& dest, const std::string& text) {
  // An empty word gives the empty text, as "name=" does in a configuration file.
  if (text.empty()) {
    dest.clear();
    return;
  }
  const std::size_t newline = text.find('\n');
  if (newline != std::string::npos && newline + 1 < text.size()) moreThanOne(text);
  dest = text.substr(0, newline);
}

template <class V>
void extractList(V& dest, const std::string& text) {
  if (text.empty()) couldNotRead(text);
  std::istringstream is(text);
  V value;
  int count = 0;
  while (is.good()) {
    if (is.peek() == std::char_traits<char>::eof()) break;
    qarn::cmdline::extractFromStringStream(is, value);
    ++count;
    if (count > 1) moreThanOne(text);
  }
  dest = std::move(value);
}

}  // namespace

template <class T>
void extractValue(T& dest, const std::string& text) {
  if constexpr (std::is_same_v<T, std::string>)
    extractText(dest, text);
  else if constexpr (std::is_arithmetic_v<T>)
    extractScalar(dest, text);
  else
    extractList(dest, text);
}

#define TCLAPS_VALUE_TYPES(E)                                                   \
  template void extractValue(E&, const std::string&);                           \
  template void extractValue(std::vector<E>&, const std::string&);              \
  template void extractValue(std::vector<std::vector<E>>&, const std::string&);
TCLAPS_VALUE_TYPES(bool)
TCLAPS_VALUE_TYPES(int)
TCLAPS_VALUE_TYPES(float)
TCLAPS_VALUE_TYPES(double)
TCLAPS_VALUE_TYPES(std::string)
#undef TCLAPS_VALUE_TYPES

}  // namespace TCLAPS
