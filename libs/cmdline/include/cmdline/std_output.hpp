#pragma once

#include <cmdline/cmd_line_output.hpp>

#include <iosfwd>
#include <string>

namespace TCLAPS {

/// Usage and version texts on standard output, failure reports on standard error, all
/// wrapped at 75 columns.
class StdOutput : public CmdLineOutput {
public:
  void usage(const CmdLineInterface& parser) override;
  void version(const CmdLineInterface& parser) override;
  /// Writes the report to standard error, then throws ExitException with status 1.
  void failure(const CmdLineInterface& parser, const ArgException& e) override;

  /// One-paragraph synopsis: program name, exclusive-or groups in braces, other options.
  void _shortUsage(const CmdLineInterface& parser, std::ostream& os) const;
  /// One entry per option, then the parser's message.
  void _longUsage(const CmdLineInterface& parser, std::ostream& os) const;
  /// Writes the text indented and wrapped to `width` columns; continuation lines are
  /// indented `secondLineOffset` further. Lines break at a blank, "," or "|" (the break
  /// character starts the next line; blanks there are dropped) or are cut when a word is
  /// longer than a line; a newline inside a line ends it.
  void spacePrint(std::ostream& os, const std::string& text, int width, int indent, int secondLineOffset) const;
};

}  // namespace TCLAPS
