#pragma once

#include <string>
#include <vector>

namespace TCLAPS {

/// Reads a whole option value text into `dest`, or throws ArgParseException with the
/// identity "undefined" and leaves `dest` unchanged:
///  - "Couldn't read argument value from string '<text>'" when the text is empty (except for
///    a text value, which is then the empty text) or its (first) value cannot be read: letters for a number, "true" for a bool, a number out of
///    the type's range, blanks only;
///  - "More than one valid value parsed from string '<text>'" when anything follows the
///    value (a second number, a trailing blank or carriage return, a second list).
/// Numbers may be preceded by blanks; bools are "1"/"0" (also "+1", "-0", "001"); a text
/// value is everything up to the first newline; lists use their text form ("(1,2,3)"),
/// whose format and element errors are std::runtime_error and pass through unchanged.
/// Defined for bool, int, float, double, std::string and lists and lists of lists of these.
template <class T>
void extractValue(T& dest, const std::string& text);

#define TCLAPS_VALUE_TYPES_EXTERN(E)                                                   \
  extern template void extractValue(E&, const std::string&);                           \
  extern template void extractValue(std::vector<E>&, const std::string&);              \
  extern template void extractValue(std::vector<std::vector<E>>&, const std::string&);
TCLAPS_VALUE_TYPES_EXTERN(bool)
TCLAPS_VALUE_TYPES_EXTERN(int)
TCLAPS_VALUE_TYPES_EXTERN(float)
TCLAPS_VALUE_TYPES_EXTERN(double)
TCLAPS_VALUE_TYPES_EXTERN(std::string)
#undef TCLAPS_VALUE_TYPES_EXTERN

}  // namespace TCLAPS
