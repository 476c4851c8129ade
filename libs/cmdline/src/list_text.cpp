/*
 * Converts vectors and vectors of vectors to and from texts such as (1,2,3) and (1,2;3). Reading
 * takes the characters between the parentheses off the stream, cuts them into rows at ';' and
 * elements at ',', and converts each element. Writing runs the other way through the
 * TCLAPS::fillStringStream overloads, which toListText uses to build a string. Both directions
 * share the marker (()), which stands for a list with one empty entry, since printing that entry
 * plainly would give the same text as an empty list.
 */
#include <cmdline/list_text.hpp>

#include <cmdline/element_text.hpp>
#include <qarn/diag/throw.hpp>

#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace qarn::cmdline {

const char* const kListFormatError =
    "Error while parsing vector input. Lists must have the format (1,2,3), lists of lists (1,2,3;4,5;;6,7,8,9)";

namespace {

// Content of the marker "(())" once the outer parentheses are taken off.
constexpr std::string_view kSingleEmptyContent = "(";

// Carries the raw text between the parentheses. When singleEmpty is set, text is cleared, so
// callers must test the flag before they treat an empty text as an empty list.
struct ListContent {
  std::string text;
  bool singleEmpty = false;  // the marker "(())"
};

// Works on the stream buffer directly, so blanks are not skipped and " (1)" is refused. It
// consumes one list and leaves what follows ')' in the stream, where a caller can detect a second
// value.
ListContent readContent(std::istream& is, bool markerAllowed) {
  ListContent content;
  // A stream that has already failed or reached its end is reported with the same format error as
  // a missing '('.
  std::streambuf* buf = is.good() ? is.rdbuf() : nullptr;
  if (buf == nullptr || buf->sgetc() != '(') QARN_THROW(std::runtime_error(kListFormatError));
  buf->sbumpc();
  for (;;) {
    // Kept as int because the end-of-file value must stay distinct from every character.
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // End of input closes the list just as ')' does, so "(1,2" yields the text "1,2".
      is.setstate(std::ios::eofbit);
      return content;
    }
    if (c == ')') break;
    content.text.push_back(static_cast<char>(c));
  }
  // For "(())" the loop stops at the first ')' with "(" collected, and the second ')' is still
  // waiting in the buffer. Both signs are needed to recognise the marker; "(()" alone is left as
  // the ordinary text "(".
  if (markerAllowed && content.text == kSingleEmptyContent && buf->sgetc() == ')') {
    buf->sbumpc();
    content.text.clear();
    content.singleEmpty = true;
  }
  // Peeking does not set the flag by itself, so it is set by hand here. A caller that loops while
  // the stream is good then stops after the last list.
  if (buf->sgetc() == std::char_traits<char>::eof()) is.setstate(std::ios::eofbit);
  return content;
}

template <class E>
void convertElement(std::string_view text, std::vector<E>& row) {
  E value{};
  // The element parser sees the piece untrimmed, and an empty piece, as in "(1,,2)", reaches it
  // too. A refusal becomes an error that names the piece and the expected type.
  if (!parseElement(text, value)) {
    std::string message = "Could not parse \"";
    message.append(text);
    message += "\" as a ";
    message += elementTypeName<E>();
    QARN_THROW(std::runtime_error(message));
  }
  row.push_back(std::move(value));
}

// Splits at every separator, nothing merged; "" gives one empty piece.
template <class F>
void forEachPiece(std::string_view text, char separator, F&& f) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, end - start));
    // Stepping past the separator may put start at the end of the text, where substr still gives
    // an empty last piece: "1,,2," yields "1", "", "2" and "".
    start = end + 1;
  }
}

template <class E>
void readList(std::istream& is, std::vector<E>& dest) {
  // The destination is emptied before parsing, so after an exception it holds just the elements
  // converted up to then. Callers that must keep an old value need to pass a temporary.
  dest.clear();
  // The marker is accepted for strings alone, because an empty text is not a printable number or
  // bool. For the other types "(())" goes on as the element "(".
  ListContent content = readContent(is, std::is_same_v<E, std::string>);
  if (content.singleEmpty) {
    dest.emplace_back();
    return;
  }
  // "()" means no elements. Without this return, splitting the empty text would produce one empty
  // piece.
  if (content.text.empty()) return;
  forEachPiece(content.text, ',', [&](std::string_view piece) { convertElement(piece, dest); });
}

template <class E>
void readListOfLists(std::istream& is, std::vector<std::vector<E>>& dest) {
  dest.clear();
  ListContent content = readContent(is, true);
  if (content.singleEmpty) {
    dest.emplace_back();
    return;
  }
  if (content.text.empty()) return;
  // For "(1,2,3;4,5;;6,7,8,9)" this gives four rows of 3, 2, 0 and 4 elements.
  forEachPiece(content.text, ';', [&](std::string_view rowText) {
    std::vector<E> row;
    // An empty row text must stay an empty row; splitting it would hand an empty piece to
    // convertElement.
    if (!rowText.empty()) forEachPiece(rowText, ',', [&](std::string_view piece) { convertElement(piece, row); });
    dest.push_back(std::move(row));
  });
}

template <class V>
void appendRow(std::ostream& os, const V& row) {
  bool first = true;
  for (const auto& element : row) {
    if (!first) os << ',';
    first = false;
    using E = typename V::value_type;
    // The cast gives printElement exactly the element type, whatever vector<bool> yields on
    // iteration, so the bool overload is chosen.
    os << printElement(static_cast<E>(element));
  }
}

template <class E>
void printList(std::ostream& os, const std::vector<E>& value) {
  if constexpr (std::is_same_v<E, std::string>) {
    // One empty string would otherwise print as "()", which reads back as a list without elements.
    if (value.size() == 1 && value.front().empty()) {
      os << "(())";
      return;
    }
  }
  os << '(';
  appendRow(os, value);
  os << ')';
}

template <class E>
void printListOfLists(std::ostream& os, const std::vector<std::vector<E>>& value) {
  // A single empty row needs the marker for every element type. Two empty rows do not, as they
  // print as "(;)".
  if (value.size() == 1 && value.front().empty()) {
    os << "(())";
    return;
  }
  os << '(';
  bool first = true;
  for (const auto& row : value) {
    if (!first) os << ';';
    first = false;
    appendRow(os, row);
  }
  os << ')';
}

}  // namespace

// These overloads choose the flat or the nested reader by the destination type. A new element type
// needs one here, and matching entries among the toListText instantiations and the
// fillStringStream overloads.
void extractFromStringStream(std::istream& is, std::vector<int>& dest) { readList(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<float>& dest) { readList(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<double>& dest) { readList(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<bool>& dest) { readList(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<std::string>& dest) { readList(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<std::vector<int>>& dest) { readListOfLists(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<std::vector<float>>& dest) { readListOfLists(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<std::vector<double>>& dest) { readListOfLists(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<std::vector<bool>>& dest) { readListOfLists(is, dest); }
void extractFromStringStream(std::istream& is, std::vector<std::vector<std::string>>& dest) {
  readListOfLists(is, dest);
}

template <class V>
std::string toListText(const V& value) {
  std::ostringstream os;
  // The qualified name is looked up where this template is defined, so the overloads must be
  // declared above this point even though their bodies come later.
  TCLAPS::fillStringStream(os, value);
  return os.str();
}

// The template body lives in this source file, so other translation units can link against just
// the types instantiated here.
template std::string toListText(const std::vector<int>&);
template std::string toListText(const std::vector<float>&);
template std::string toListText(const std::vector<double>&);
template std::string toListText(const std::vector<bool>&);
template std::string toListText(const std::vector<std::string>&);
template std::string toListText(const std::vector<std::vector<int>>&);
template std::string toListText(const std::vector<std::vector<float>>&);
template std::string toListText(const std::vector<std::vector<double>>&);
template std::string toListText(const std::vector<std::vector<bool>>&);
template std::string toListText(const std::vector<std::vector<std::string>>&);

}  // namespace qarn::cmdline

namespace TCLAPS {

using qarn::cmdline::printList;
using qarn::cmdline::printListOfLists;

void fillStringStream(std::ostream& os, const std::vector<int>& value) { printList(os, value); }
void fillStringStream(std::ostream& os, const std::vector<float>& value) { printList(os, value); }
void fillStringStream(std::ostream& os, const std::vector<double>& value) { printList(os, value); }
void fillStringStream(std::ostream& os, const std::vector<bool>& value) { printList(os, value); }
void fillStringStream(std::ostream& os, const std::vector<std::string>& value) { printList(os, value); }
void fillStringStream(std::ostream& os, const std::vector<std::vector<int>>& value) { printListOfLists(os, value); }
void fillStringStream(std::ostream& os, const std::vector<std::vector<float>>& value) { printListOfLists(os, value); }
void fillStringStream(std::ostream& os, const std::vector<std::vector<double>>& value) { printListOfLists(os, value); }
void fillStringStream(std::ostream& os, const std::vector<std::vector<bool>>& value) { printListOfLists(os, value); }
void fillStringStream(std::ostream& os, const std::vector<std::vector<std::string>>& value) {
  printListOfLists(os, value);
}

}  // namespace TCLAPS
