#include <config-file/config_file.hpp>

#include <config-file/closest_key.hpp>
#include <config-file/config_ostream_arg_printer.hpp>

#include <cmdline/arg.hpp>
#include <cmdline/cmd_line.hpp>

#include <qarn/logging/logger.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace qarn::cmdline {
namespace {

// Puts an option's delimiter back when the line has been offered, also after a failure.
class DelimiterGuard {
public:
  DelimiterGuard(TCLAPS::Arg& arg, char delimiter) : arg_(arg), saved_(arg.getDelimiter()) {
    arg_.setDelimiter(delimiter);
  }
  ~DelimiterGuard() { arg_.setDelimiter(saved_); }
  DelimiterGuard(DelimiterGuard const&) = delete;
  DelimiterGuard& operator=(DelimiterGuard const&) = delete;

private:
  TCLAPS::Arg& arg_;
  char saved_;
};

// Keeps a configuration line (for example "ignore_rest") from changing the parser state of
// later parses.
class IgnoreRestGuard {
public:
  IgnoreRestGuard() : saved_(TCLAPS::Arg::ignoreRestRef()) {}
  ~IgnoreRestGuard() { TCLAPS::Arg::ignoreRestRef() = saved_; }
  IgnoreRestGuard(IgnoreRestGuard const&) = delete;
  IgnoreRestGuard& operator=(IgnoreRestGuard const&) = delete;

private:
  bool saved_;
};

std::vector<std::string> readLines(std::istream& stream) {
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool writeConfig(TCLAPS::CmdLine& cmdLine, std::shared_ptr<std::ostream> stream) {
  if (!stream || !stream->good()) {
    std::cout << "Could not open output stream for config file." << std::endl;
    return false;
  }
  auto printer = std::make_shared<TCLAPS::ConfigOstreamArgPrinter>(stream);
  auto args = cmdLine.getArgList();
  for (auto const& arg : args) {
    arg->setPrinter(printer);
    arg->printMe();
  }
  return true;
}

bool readConfig(TCLAPS::CmdLine& cmdLine, std::istream& stream, bool overwrite, char delimiter) {
  IgnoreRestGuard ignoreRestGuard;
  std::vector<std::string> content = readLines(stream);

  // Empty lines and comments are never offered to the options: "--" alone would be the
  // ignore-rest switch. Neither is a line that starts with the delimiter: it names no key, and
  // its name part "--" would match the ignore-rest switch and be dropped without a warning.
  std::vector<std::string> lines;
  std::vector<bool> offered;
  for (auto const& line : content) {
    if (line.empty() || line[0] == '#') continue;
    lines.push_back("--" + line);
    offered.push_back(line[0] != delimiter);
  }
  std::vector<bool> used(lines.size(), false);

  auto args = cmdLine.getArgList();
  for (auto const& arg : args) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!offered[i]) continue;
      DelimiterGuard delimiterGuard(*arg, delimiter);
      std::string name = lines[i];
      std::string value;
      arg->trimFlag(name, value);
      if (!arg->argMatches(name)) continue;
      used[i] = true;
      if (!arg->isSet() || arg->isExclusiveSet() || overwrite) {
        arg->reset();
        int position = static_cast<int>(i);
        arg->processArg(&position, lines);
      }
    }
  }

  auto logger = logging::Logger::getLogger("qarn.cmdline.readconfig");
  std::vector<std::string> names;
  for (auto const& arg : args) names.push_back(arg->getName());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (used[i]) continue;
    // A misspelt key names the key it most likely meant (the line's text after the "--" put in
    // front, up to the delimiter).
    std::string const given = lines[i].substr(2, lines[i].find(delimiter, 2) - 2);
    std::string const meant = closestKey(given, names);
    logging::LoggerStream(logger, logging::Level::WARN)
        << "'" << lines[i] << "' in config file does not match any command line parameter key and is ignored."
        << (meant.empty() ? "" : " Did you mean " + meant + "?");
  }
  return true;
}

}  // namespace qarn::cmdline
