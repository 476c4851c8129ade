#pragma once

#include <cstdio>
#include <string>

namespace qarn::algorithm::chemicaltools_detail {

/// A double written with a printf format of one conversion ("%f", "%.17g"), as long as it takes.
inline std::string printfNumber(char const* format, double value) {
  int const length = std::snprintf(nullptr, 0, format, value);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, value);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

/// "%f": six decimals.
inline std::string sixDecimals(double value) { return printfNumber("%f", value); }
/// "%.17g": 17 significant digits ("nan", "inf", with a leading "-" when negative).
inline std::string seventeenDigits(double value) { return printfNumber("%.17g", value); }

}  // namespace qarn::algorithm::chemicaltools_detail
