#pragma once

#include <cstdint>

namespace qarn::sys {

/// Configuration files read at start-up (the logging configuration, the command line's key=value
/// file) larger than this are refused before they are read: no real one comes near it, and an
/// endless or huge file must not exhaust memory.
inline constexpr std::uintmax_t maxConfigurationFileSize = 16u * 1024u * 1024u;

}  // namespace qarn::sys
