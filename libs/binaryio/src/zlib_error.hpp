#pragma once

#include <string>

namespace qarn::binaryio::details {

/// Throws std::runtime_error "<text>: <zlib message>." (or "<text>." without a message), with the location.
[[noreturn]] void throwZlibError(const char* text, const char* zlibMessage);

}  // namespace qarn::binaryio::details
