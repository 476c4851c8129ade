#pragma once

#include <string>
#include <string_view>

namespace qarn::sumformula::detail {

/// Appends `value` as a standard stream writes a double by default (general notation, six
/// significant digits: 12 -> "12", 0.5 -> "0.5", 1234567 -> "1.23457e+06"). For display texts.
void appendShortCount(std::string& out, double value);

/// Appends `value` in plain notation with as many digits as it takes to read the same double back
/// (1000000 -> "1000000", 1/3 -> "0.3333333333333333"). For texts that the grammar parses again,
/// which has no exponent notation.
void appendPlainCount(std::string& out, double value);

/// Reads a number of the grammar (digits, at most one point, digits) as the C library's strtod
/// would in the "C" locale: a lone point reads 0, a value too large for a double reads as
/// infinity and one too small as 0. Independent of the process locale.
double readCount(std::string_view digits);

}  // namespace qarn::sumformula::detail
