// Decodes arbitrary bytes as a VLC array into int32 and uint32.
//
// Every input must end in values or a documented error; never more values than the header
// declares; both element types give the same bit patterns; decoded values round-trip.

#include "codec_fuzz.hpp"

#include "compression/compress_vlc_impl.hpp"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  static qarn::compression::CompressVLCImpl codec;
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::vector<std::int32_t> ints;
  const bool ok = qdx_fuzz::decodes(codec, bytes, ints);
  std::vector<std::uint32_t> words;
  qdx_fuzz::require(qdx_fuzz::decodes(codec, bytes, words) == ok, "both element types agree");
  if (!ok) return 0;
  std::uint32_t declared = 0;
  std::memcpy(&declared, data + 4, 4);
  qdx_fuzz::require(ints.size() == declared, "exactly the declared count");
  qdx_fuzz::require(ints.empty() || std::memcmp(ints.data(), words.data(), ints.size() * 4) == 0, "same bit patterns");
  qdx_fuzz::requireRoundTrip(codec, ints);
  return 0;
}
