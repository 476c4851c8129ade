/*
 * Writes usage, version and error texts for a command-line parser. The usage has a short form, one
 * wrapped line of option signatures, and a long form that describes every option; both list the
 * exclusive groups first and then the options outside any group. All wrapped text goes through
 * spacePrint. Usage and version go to standard output, whereas a failure starts on standard error
 * and ends by throwing an exit exception.
 */
#include <cmdline/std_output.hpp>

#include <cmdline/arg.hpp>
#include <cmdline/arg_exception.hpp>
#include <cmdline/cmd_line_interface.hpp>
#include <cmdline/exit_exception.hpp>
#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

namespace TCLAPS {
namespace {

constexpr int kWidth = 75;

// Compares with isEqual rather than by address, so an option equal to a group member also counts
// as grouped. Both usage forms call this to avoid listing an option twice.
bool inAnyGroup(const CmdLineInterface::XorGroups& groups, const Arg& arg) {
  for (const auto& group : groups)
    for (const auto& member : group)
      if (member && arg.isEqual(*member)) return true;
  return false;
}

std::string descriptionText(const Arg& arg) {
  // Optional options get their default appended, as in "Size (default: 5)". When the default is
  // hidden or the option has none, the plain description is returned.
  if (!arg.isRequired() && !arg.isMarkedRequired()) {
    std::optional<std::string> const value = arg.isDefaultShown() ? arg.defaultText() : std::nullopt;
    if (!value) return arg.getDescription();
    // An empty text is shown as such, not as nothing.
    std::string const shown = value->empty() ? "\"\"" : *value;
    return arg.getDescription() + (arg.getDescription().empty() ? "" : " ") + "(default: " + shown + ")";
  }
  // A required option has no default that a run would use.
  return "(" + arg.getRequireLabel() + ")  " + arg.getDescription();
}

bool isBreak(char c) { return c == ' ' || c == ',' || c == '|'; }

}  // namespace

void StdOutput::usage(const CmdLineInterface& parser) {
  std::cout << std::endl << "USAGE: " << std::endl << std::endl;
  _shortUsage(parser, std::cout);
  std::cout << std::endl << std::endl << "Where: " << std::endl << std::endl;
  _longUsage(parser, std::cout);
  std::cout << std::endl;
}

void StdOutput::version(const CmdLineInterface& parser) {
  std::cout << std::endl << parser.getProgramName() << "  version: " << parser.getVersion() << std::endl << std::endl;
}

void StdOutput::failure(const CmdLineInterface& parser, const ArgException& e) {
  std::cerr << "PARSE ERROR: ";
  if (e.argId() == "undefined")
    std::cerr << " ";
  else
    std::cerr << "Argument: " << e.argId();
  std::cerr << std::endl;
  std::cerr << "             " << e.error() << std::endl << std::endl;
  if (parser.hasHelpAndVersion()) {
    std::cerr << "Brief USAGE: " << std::endl;
    _shortUsage(parser, std::cerr);
    std::cerr << std::endl << "For complete USAGE and HELP type: " << std::endl;
    std::cerr << "   " << parser.getProgramName() << " --help" << std::endl << std::endl;
  } else {
    // Without a help option there is nothing to refer the user to, so the complete usage is
    // printed at once, on standard output.
    usage(parser);
  }
  // Control does not return to the caller; whoever catches the exception decides how to end the
  // program with status 1.
  QARN_THROW(ExitException(1));
}

void StdOutput::_shortUsage(const CmdLineInterface& parser, std::ostream& os) const {
  const std::string program = parser.getProgramName();
  std::string text = program + " ";
  for (const auto& group : parser.getXorHandler()) {
    if (group.empty()) continue;
    text += " {";
    // Each member adds a trailing '|', and the last one is then overwritten by the closing brace:
    // "{-a|-b|" becomes "{-a|-b}". Empty groups are skipped above, so the overwritten character is
    // always a separator.
    for (const auto& member : group) text += member->shortID("val") + "|";
    text.back() = '}';
  }
  for (const auto& arg : parser.getArgList())
    if (!inAnyGroup(parser.getXorHandler(), *arg)) text += " " + arg->shortID("val");
  // Aligns continuation lines under the first option. For the program name "prog" the offset is 4
  // + 2 = 6, so they start at column 3 + 6 = 9. The cap of 37 leaves a long name at least 75 - 3 -
  // 37 = 35 characters per line.
  const int offset = std::min(static_cast<int>(program.length()) + 2, 37);
  spacePrint(os, text, kWidth, 3, offset);
}

void StdOutput::_longUsage(const CmdLineInterface& parser, std::ostream& os) const {
  for (const auto& group : parser.getXorHandler()) {
    for (std::size_t k = 0; k < group.size(); ++k) {
      spacePrint(os, group[k]->longID("val"), kWidth, 3, 3);
      spacePrint(os, descriptionText(*group[k]), kWidth, 5, 0);
      if (k + 1 < group.size()) spacePrint(os, "-- OR --", kWidth, 9, 0);
    }
    os << std::endl << std::endl;
  }
  for (const auto& arg : parser.getArgList()) {
    if (inAnyGroup(parser.getXorHandler(), *arg)) continue;
    spacePrint(os, arg->longID("val"), kWidth, 3, 3);
    spacePrint(os, descriptionText(*arg), kWidth, 5, 0);
    os << std::endl;
  }
  os << std::endl;
  spacePrint(os, parser.getMessage(), kWidth, 3, 0);
}

// Wraps text to width columns. The first line is indented by indent, and later lines by indent
// plus secondLineOffset.
void StdOutput::spacePrint(std::ostream& os, const std::string& text, int width, int indent,
                           int secondLineOffset) const {
  const int length = static_cast<int>(text.length());
  // Text that fits is written unchanged, including any newline inside it, which gets no indent of
  // its own.
  if (length + indent <= width) {
    os << std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ') << text << std::endl;
    return;
  }
  int allowed = width - indent;
  if (allowed <= 0) allowed = 1;  // keeps the loop moving should a caller pass a huge indent
  int start = 0;
  bool firstLine = true;
  // Positions past the end read as '\0', which is not a break character, so the scans below may
  // look one past the text.
  auto at = [&](int pos) { return pos < length ? text[static_cast<std::size_t>(pos)] : '\0'; };
  while (start < length) {
    int lineLength = std::min(length - start, allowed);
    if (lineLength == allowed) {
      // The scan begins one past the allowed length, so a break right after a full line still
      // counts. A break at position 0 is not accepted, as it would give an empty line and, for ','
      // or '|', no progress.
      int pos = lineLength;
      while (pos >= 0 && !isBreak(at(start + pos))) --pos;
      if (pos > 0) {
        lineLength = pos;
      } else {
        // A word longer than the line (an option name, say) is never cut: the line runs on to
        // the word's end.
        pos = lineLength;
        while (start + pos < length && !isBreak(at(start + pos))) ++pos;
        lineLength = pos;
      }
    }
    // A newline within the chosen piece ends the line early. It is kept in the output, so the line
    // end written afterwards adds an empty line.
    for (int k = 0; k < lineLength; ++k) {
      if (text[static_cast<std::size_t>(start + k)] == '\n') {
        lineLength = k + 1;
        break;
      }
    }
    os << std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ');
    // The offset is applied after the first indent has been written, so it affects the following
    // lines alone.
    if (firstLine) {
      firstLine = false;
      indent += secondLineOffset;
      allowed -= secondLineOffset;
      if (allowed <= 0) allowed = 1;
    }
    os << text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(lineLength)) << std::endl;
    while (start + lineLength < length && at(start + lineLength) == ' ') ++start;
    // Blanks at the break were skipped by moving start, so they do not open the next line. A ','
    // or '|' at the break is kept and becomes that line's first character.
    start += lineLength;
  }
}

}  // namespace TCLAPS
