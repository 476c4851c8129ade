#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qarn::logging::impl {

/// Limits on a configuration document, checked before the XML reader sees it.
struct ConfigurationLimits {
  /// Deepest element nesting accepted. A real configuration uses four levels; the XML reader
  /// descends one call per level, so a document nested tens of thousands of levels deep would
  /// overflow the stack of the first thread that logs.
  static constexpr std::size_t maxElementDepth = 64;
};

/// The text of a configuration file, or why it was not read.
struct ConfigurationText {
  enum class Outcome {
    read,        ///< `text` holds the whole file
    cannotOpen,  ///< missing, or not openable for reading
    notRegular,  ///< a folder, a device, a FIFO or a socket: never read, it may not end or may block
    tooLarge,    ///< larger than the configuration file size cap
    readFailed   ///< a read error after opening
  };
  Outcome outcome = Outcome::cannotOpen;
  std::string text;
};

/// Reads the file at `path` when it is a regular file of at most the configuration file size
/// cap. Opening never blocks (a FIFO without writer is refused, not waited for), and no more
/// than the cap and one byte is ever read, also from a file that grows meanwhile.
ConfigurationText readConfigurationFile(std::string const& path);

/// The reason of a refusal, for a status line ("not a regular file", ...).
std::string refusalText(ConfigurationText::Outcome outcome);

/// Whether the elements of an XML text nest deeper than `limit`, found by a linear scan that
/// skips comments, processing instructions, CDATA sections, declarations and quoted attribute
/// values. Malformed text is left to the XML reader.
bool nestsDeeperThan(std::string_view xml, std::size_t limit);

}  // namespace qarn::logging::impl
