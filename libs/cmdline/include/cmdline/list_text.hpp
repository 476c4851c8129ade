#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Text form of list values: "(1,2,3)" for a list, "(1,2,3;4,5;;6,7,8,9)" for a list of lists
// (rows separated by ";", an empty row is the empty text). No quoting and no blank handling:
// whatever stands between two separators is the element text.
//
// Two values share the empty content "()" with another value of the same type; they are
// written "(())" so that every printed text reads back to the value printed:
//  - a list of lists holding exactly one empty row ("()" is the list of lists without rows);
//  - a list of strings holding exactly one empty string ("()" is the empty list).

namespace TCLAPS {

/// Appends the text form of the value to the stream; never fails.
void fillStringStream(std::ostream& os, const std::vector<int>& value);
void fillStringStream(std::ostream& os, const std::vector<float>& value);
void fillStringStream(std::ostream& os, const std::vector<double>& value);
void fillStringStream(std::ostream& os, const std::vector<bool>& value);
void fillStringStream(std::ostream& os, const std::vector<std::string>& value);
void fillStringStream(std::ostream& os, const std::vector<std::vector<int>>& value);
void fillStringStream(std::ostream& os, const std::vector<std::vector<float>>& value);
void fillStringStream(std::ostream& os, const std::vector<std::vector<double>>& value);
void fillStringStream(std::ostream& os, const std::vector<std::vector<bool>>& value);
void fillStringStream(std::ostream& os, const std::vector<std::vector<std::string>>& value);

}  // namespace TCLAPS

namespace qarn::cmdline {

/// Reads one list text from the stream's current position: "(" first (no blanks skipped),
/// then everything up to the next ")" or the end of the stream (a missing ")" is accepted).
/// The destination is emptied first. Throws std::runtime_error with the format error when
/// the text does not start with "(", and with "Could not parse "<element>" as a <type>"
/// when an element does not convert; the destination is then left empty or partly filled.
void extractFromStringStream(std::istream& is, std::vector<int>& dest);
void extractFromStringStream(std::istream& is, std::vector<float>& dest);
void extractFromStringStream(std::istream& is, std::vector<double>& dest);
void extractFromStringStream(std::istream& is, std::vector<bool>& dest);
void extractFromStringStream(std::istream& is, std::vector<std::string>& dest);
void extractFromStringStream(std::istream& is, std::vector<std::vector<int>>& dest);
void extractFromStringStream(std::istream& is, std::vector<std::vector<float>>& dest);
void extractFromStringStream(std::istream& is, std::vector<std::vector<double>>& dest);
void extractFromStringStream(std::istream& is, std::vector<std::vector<bool>>& dest);
void extractFromStringStream(std::istream& is, std::vector<std::vector<std::string>>& dest);

/// The text form as a string (fillStringStream into a string).
template <class V>
std::string toListText(const V& value);

extern template std::string toListText(const std::vector<int>&);
extern template std::string toListText(const std::vector<float>&);
extern template std::string toListText(const std::vector<double>&);
extern template std::string toListText(const std::vector<bool>&);
extern template std::string toListText(const std::vector<std::string>&);
extern template std::string toListText(const std::vector<std::vector<int>>&);
extern template std::string toListText(const std::vector<std::vector<float>>&);
extern template std::string toListText(const std::vector<std::vector<double>>&);
extern template std::string toListText(const std::vector<std::vector<bool>>&);
extern template std::string toListText(const std::vector<std::vector<std::string>>&);

/// The message of the format error.
extern const char* const kListFormatError;

}  // namespace qarn::cmdline
