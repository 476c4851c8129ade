#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qdxsynth {

/// The array codec an acquisition names in its COMPRESSION_INFO block; `None` writes the block
/// without an entry, so profile arrays are stored raw.
enum class Codec { Vlc, Vli2, Zlib, None };

/// Element type codes of profile values (the same codes name a codec's routines).
enum class ValueType : std::uint8_t { Int32 = 5, UInt32 = 6, Int64 = 7, Float32 = 9, Float64 = 10 };

std::size_t elementSize(ValueType t);

/// A codec's identity: its uuid text exactly as the codec reports it, its description and the
/// 16 bytes of the uuid as a compression-information entry stores them (first three groups
/// little-endian, the last eight bytes in order).
struct CodecIdentity {
  const char* uuid;
  const char* description;
  std::array<std::uint8_t, 16> storedUuid;
};

/// Throws std::invalid_argument for Codec::None.
const CodecIdentity& codecIdentity(Codec codec);
/// The canonical lower-case 36-character form of a stored uuid (mixed-endian, as above).
std::string uuidTextFromStored(std::span<const std::uint8_t, 16> stored);
/// The stored bytes of a uuid text (8-4-4-4-12 hexadecimal digits, any case).
std::array<std::uint8_t, 16> storedUuidFromText(const std::string& text);

/// Whether the codec has routines for an element type (VLC, VLI2: 32-bit integers; ZLib also
/// 32-bit floats; None: nothing).
bool codecHandles(Codec codec, ValueType type);

/// Appends the compressed array of `values` (4-byte elements of `type`, as raw bytes) in the
/// codec's format; ZLib deflates at `zlibLevel`. The codec must handle the type.
void encodeArray(Codec codec, ValueType type, std::span<const std::uint8_t> values, int zlibLevel,
                 std::vector<std::uint8_t>& out);

std::string toString(Codec codec);
std::string toString(ValueType type);

}  // namespace qdxsynth
