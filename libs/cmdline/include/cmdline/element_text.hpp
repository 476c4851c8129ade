#pragma once

#include <string>
#include <string_view>
#include <type_traits>

// Text form of the single elements of list values and of scalar option values.
// Numbers use "." as decimal point and no digit grouping whatever the locale.
namespace qarn::cmdline {

/// Strict readers: true when the whole text is one valid element, then `out` holds it;
/// false (and `out` untouched) otherwise.
///  int:    optional "+"/"-", one or more decimal digits, within the 32-bit range.
///  double: "nan", "inf", "infinity" (any case) or a decimal number with optional sign,
///          fraction and exponent; no blanks, no hexadecimal; overflow is rejected,
///          underflow gives the nearest representable value (zero with its sign at worst).
///  float:  as double, overflow of the float range rejected.
///  bool:   the last character "1" or "0" gives the value; any characters before it must
///          be "0", the first of them may be "+" (or "-" when the value is false).
bool parseElement(std::string_view text, int& out);
bool parseElement(std::string_view text, float& out);
bool parseElement(std::string_view text, double& out);
bool parseElement(std::string_view text, bool& out);
/// Every text is a valid string element.
bool parseElement(std::string_view text, std::string& out);

/// List element printers: int in decimal, float as "%.9g" and double as "%.17g"
/// (both read back exactly), NaN as "nan"/"-nan", infinities as "inf"/"-inf", bool as "1"/"0".
std::string printElement(int value);
std::string printElement(float value);
std::string printElement(double value);
std::string printElement(bool value);
std::string printElement(const std::string& value);

/// Shortest text that reads back to exactly the same value, in "%g" style
/// (0.1 gives "0.1", 100000 gives "100000", 1e-05 gives "1e-05").
std::string printShortest(float value);
std::string printShortest(double value);

/// Element type name used in conversion error messages ("i", "f", "d", "b"; empty for strings).
template <class E>
constexpr const char* elementTypeName() {
  if constexpr (std::is_same_v<E, int>) return "i";
  else if constexpr (std::is_same_v<E, float>) return "f";
  else if constexpr (std::is_same_v<E, double>) return "d";
  else if constexpr (std::is_same_v<E, bool>) return "b";
  else return "";
}

}  // namespace qarn::cmdline
