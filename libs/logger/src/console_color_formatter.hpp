#pragma once

#include <qarn/logging/event.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/optional.hpp>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>

namespace qarn::logging::impl {

/// Colours whole lines by level with ANSI escape sequences, only when the target is a terminal.
class ConsoleColorFormatter {
public:
  /// Six NUL-terminated prefixes, TRACE to FATAL; an empty prefix means "never coloured".
  using level_to_opcode_t = std::array<std::array<char, 20>, 6>;

  /// Builds the prefixes from a "layout" element and its "rule" children.
  explicit ConsoleColorFormatter(log_conf const& layout);

  /// Writes the line, coloured when `stream` is std::cout or std::cerr on a terminal.
  void format(Event const& event, std::ostream& stream) const;
  /// Writes the line, coloured when `file` is stdout or stderr on a terminal.
  void format(Event const& event, FILE* file) const;

  /// The prefix of a level 0..5 (empty for any other value).
  std::string prefix(int level) const;

private:
  char const* prefixFor(int level, bool terminal) const;

  level_to_opcode_t opcodes_{};
};

/// The formatter of a colouring sink's element: none without a "layout" child.
/// Throws std::runtime_error for a layout of a missing or unknown class and for invalid rules.
boost::optional<ConsoleColorFormatter> read_formatter(log_conf const& element);

}  // namespace qarn::logging::impl
