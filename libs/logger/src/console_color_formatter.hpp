#pragma once

#include "console_color_rules.hpp"

#include <qarn/logging/event.hpp>
#include <qarn/logging/sink_context.hpp>

#ifdef _WIN32
#include <boost/array.hpp>
#endif

#include <boost/optional.hpp>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

namespace qarn::logging::impl {

/// Colours whole lines by level, only when the target is a terminal: with ANSI escape
/// sequences, on Windows with console text attributes.
class ConsoleColorFormatter {
public:
#ifdef _WIN32
  /// Per level, TRACE to FATAL: the console attributes to set and the mask of the current
  /// attributes to keep; a mask of 0xFFFF leaves the console alone.
  using level_to_opcode_t = boost::array<std::pair<unsigned short, unsigned short>, 6>;
#else
  /// Six NUL-terminated prefixes, TRACE to FATAL; an empty prefix means "never coloured".
  using level_to_opcode_t = std::array<std::array<char, 20>, 6>;
#endif

  /// Builds the colouring from a "layout" element and its "rule" children.
  explicit ConsoleColorFormatter(log_conf const& layout);

  /// Writes the line, coloured when `stream` is std::cout or std::cerr on a terminal.
  void format(Event const& event, std::ostream& stream) const;
  /// Writes the line, coloured when `file` is stdout or stderr on a terminal.
  void format(Event const& event, FILE* file) const;

#ifdef _WIN32
  level_to_opcode_t const& opcodes() const { return opcodes_; }
#else
  /// The prefix of a level 0..5 (empty for any other value).
  std::string prefix(int level) const;
#endif

private:
#ifndef _WIN32
  char const* prefixFor(int level, bool terminal) const;
#endif

  level_to_opcode_t opcodes_{};
};

#ifdef _WIN32
/// The console attributes and keep-masks of the six levels' rules.
ConsoleColorFormatter::level_to_opcode_t create_level_opcodes(ColorRules const& rules);
#endif

/// The formatter of a colouring sink's element: none without a "layout" child.
/// Throws std::runtime_error for a layout of a missing or unknown class and for invalid rules.
boost::optional<ConsoleColorFormatter> read_formatter(log_conf const& element);

}  // namespace qarn::logging::impl
