#pragma once

// Shared by the codec fuzz targets: decoding arbitrary bytes must end in values or in one of the
// codecs' documented errors, never with more values than the array allows, and decoded values
// must survive a round trip through the codec's own encoder.

#include "qdx_fuzz_support.hpp"

#include <qdx2sql/i_compressor.hpp>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace qdx_fuzz {

/// Decodes `bytes` into T with `codec`; false on a documented error. `out` keeps its old content
/// on failure.
template <class T>
bool decodes(qarn::compression::ICompressor& codec, const std::vector<std::uint8_t>& bytes, std::vector<T>& out) {
  const std::vector<T> before = out;
  try {
    codec.Decompress(bytes, out);
    return true;
  } catch (const std::runtime_error&) {
  } catch (const std::invalid_argument&) {
  }
  require(out == before, "a failed decode leaves the output alone");
  return false;
}

/// Re-encodes decoded values and requires the same values back.
template <class T>
void requireRoundTrip(qarn::compression::ICompressor& codec, const std::vector<T>& values) {
  const T none{};
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  codec.Compress(values.empty() ? &none : values.data(), static_cast<std::uint32_t>(values.size()), data, length);
  std::vector<std::uint8_t> again(data, data + length);
  std::vector<T> back;
  require(decodes(codec, again, back), "re-encoded values decode");
  require(back.size() == values.size(), "round trip keeps the count");
  require(values.empty() || std::memcmp(back.data(), values.data(), values.size() * sizeof(T)) == 0,
          "round trip keeps the values");
}

}  // namespace qdx_fuzz
