// Inflates arbitrary bytes as a ZLib array into int32, uint32 and float.
//
// Every input must end in values or a documented error; the values never exceed what the
// compressed bytes can hold (1032:1) nor the codec's limit; the three element types give the
// same bytes; decoded values round-trip.

#include "codec_fuzz.hpp"

#include "compression/compress_zlib_impl.hpp"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // A limit far below the default keeps every execution fast; inflation still reaches it.
  constexpr std::uint32_t kLimit = 1u << 13;
  static qarn::compression::CompressZLibImpl codec(kLimit);
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::vector<std::int32_t> ints;
  const bool ok = qdx_fuzz::decodes(codec, bytes, ints);
  std::vector<std::uint32_t> words;
  std::vector<float> floats;
  qdx_fuzz::require(qdx_fuzz::decodes(codec, bytes, words) == ok, "int32 and uint32 agree");
  qdx_fuzz::require(qdx_fuzz::decodes(codec, bytes, floats) == ok, "int32 and float agree");
  if (!ok) return 0;
  qdx_fuzz::require(ints.size() * 4 <= std::uint64_t{1032} * size && ints.size() <= kLimit, "bounded inflation");
  qdx_fuzz::require(words.size() == ints.size() && floats.size() == ints.size(), "same counts");
  qdx_fuzz::require(ints.empty() || std::memcmp(ints.data(), words.data(), ints.size() * 4) == 0, "same bytes (uint32)");
  qdx_fuzz::require(ints.empty() || std::memcmp(ints.data(), floats.data(), ints.size() * 4) == 0, "same bytes (float)");
  qdx_fuzz::requireRoundTrip(codec, ints);
  return 0;
}
