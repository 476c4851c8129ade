#pragma once

// Helpers shared by the constants records: tolerant comparison and the reading of their text forms.

#include <cmath>
#include <cstddef>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::calibration::detail {

/// |a - b| <= max(|a|, |b|) * 3 * 2^-52. A NaN equals nothing, two zeros are equal, two equal
/// infinities are not (their difference is NaN).
inline bool equalWithinTolerance(double a, double b) {
  return std::fabs(a - b) <= std::fmax(std::fabs(a), std::fabs(b)) * 6.661338147750939e-16;
}

/// Same length and element for element equal by ==, so a NaN element equals nothing.
inline bool exactlyEqual(std::vector<double> const& a, std::vector<double> const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

/// Reads `values.size()` numbers in order by formatted extraction. At the first number that cannot
/// be read, that value and every later one become 0 and the result is false.
inline bool readNumbers(std::istream& is, std::vector<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!(is >> values[i])) {
      for (std::size_t j = i; j < values.size(); ++j) values[j] = 0.0;
      return false;
    }
  }
  return true;
}

/// A number read as a calibration mode, truncated toward zero; false (and 0) when it lies outside
/// the int range, where the conversion would not be defined.
inline bool truncateToInt(double value, int& result) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    result = 0;
    return false;
  }
  result = static_cast<int>(value);
  return true;
}

/// The rest of the current line after what `is` has consumed: empty when the text ended there or
/// the stream failed.
inline std::string restOfLine(std::istream& is) {
  std::string rest;
  if (is.good()) std::getline(is, rest);
  return rest;
}

/// "a, b, c" in the stream's current format.
inline void writeList(std::ostream& os, std::vector<double> const& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) os << ", ";
    os << values[i];
  }
}

}  // namespace qarn::calibration::detail
