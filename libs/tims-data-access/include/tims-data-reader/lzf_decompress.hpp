#pragma once

#include <cstddef>
#include <stdexcept>

namespace qarn::io::uimf {

/// An LZF stream that is not well formed.
class InvalidInputStream : public std::invalid_argument {
 public:
  InvalidInputStream() : std::invalid_argument("Invalid input stream") {}
};

/// Decompresses the LZF stream `input` (`inputLength` bytes) into `output` (room for
/// `outputCapacity` bytes) and returns the number of bytes produced; 0 means that the output did
/// not fit (also for no output room). Throws std::invalid_argument "Must provide non-empty input
/// stream." for an empty input, "Input or output length exceeds maximum value of unsigned." for a
/// length above 4,294,967,294, and InvalidInputStream for a corrupt stream.
std::size_t decompressLzf(const void* input, std::size_t inputLength, void* output, std::size_t outputCapacity);

}  // namespace qarn::io::uimf
