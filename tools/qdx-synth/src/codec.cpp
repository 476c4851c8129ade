/*
 * Ties each array codec to its stored identity, the element types it accepts and its encoder.
 * encodeArray is the entry point: it asks codecHandles first, then passes the bytes to zlib or
 * views them as 32-bit words for the VLC and VLI2 encoders. Codec::None has neither identity nor
 * encoder, so callers must branch on it before calling codecIdentity or encodeArray, both of which
 * throw for it.
 */
#include <qdxsynth/codec.hpp>

#include <qdxsynth/vlc_encoder.hpp>
#include <qdxsynth/vli2_encoder.hpp>
#include <qdxsynth/zlib_encoder.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qdxsynth {

std::size_t elementSize(ValueType t) {
  switch (t) {
    case ValueType::Int32:
    case ValueType::UInt32:
    case ValueType::Float32: return 4;
    case ValueType::Int64:
    case ValueType::Float64: return 8;
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  throw std::invalid_argument("unknown value type");
}

std::array<std::uint8_t, 16> storedUuidFromText(const std::string& text) {
  std::string hex;
  for (char c : text) {
    if (c == '-') {
      continue;
    }
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold for
    // bytes above 0x7F.
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      throw std::invalid_argument("not a uuid: " + text);
    }
    hex.push_back(c);
  }
  // 32 digits within 36 characters leave exactly four hyphens; their positions are not examined.
  if (hex.size() != 32 || text.size() != 36) {
    throw std::invalid_argument("not a uuid: " + text);
  }
  std::array<std::uint8_t, 16> canonical{};
  for (std::size_t i = 0; i < 16; ++i) {
    canonical[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  }
  // The first three groups (4, 2, 2 bytes) are stored little-endian.
  std::array<std::uint8_t, 16> stored = canonical;
  // Reverses the first group, so the text 4F1EA0CB is stored as CB A0 1E 4F; the two swaps below
  // do the same for the 2-byte groups, and the last eight bytes keep their order.
  for (int i = 0; i < 4; ++i) stored[static_cast<std::size_t>(i)] = canonical[static_cast<std::size_t>(3 - i)];
  stored[4] = canonical[5];
  stored[5] = canonical[4];
  stored[6] = canonical[7];
  stored[7] = canonical[6];
  return stored;
}

// Undoes the byte order of storedUuidFromText. The digits come out in lower case, so compare with
// an upper-case original without regard to case.
std::string uuidTextFromStored(std::span<const std::uint8_t, 16> s) {
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", s[3], s[2],
                s[1], s[0], s[5], s[4], s[7], s[6], s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15]);
  return text;
}

// The identities are built once, on the first call, and live until the program ends, so callers
// may keep the reference.
const CodecIdentity& codecIdentity(Codec codec) {
  static const CodecIdentity vlc{"4F1EA0CB-5A6A-43ED-9562-D6D873034577", "DPCM/VLC based compressor",
                                 storedUuidFromText("4F1EA0CB-5A6A-43ED-9562-D6D873034577")};
  static const CodecIdentity vli2{"7F88E97F-2038-40ba-8F3A-FCA9A9719569", "Variable VLI2 based compressor",
                                  storedUuidFromText("7F88E97F-2038-40ba-8F3A-FCA9A9719569")};
  static const CodecIdentity zlib{"6BB2E64A-27A0-4575-A66A-4E312C8B9AD7", "ZLib based compressor",
                                  storedUuidFromText("6BB2E64A-27A0-4575-A66A-4E312C8B9AD7")};
  switch (codec) {
    case Codec::Vlc: return vlc;
    case Codec::Vli2: return vli2;
    case Codec::Zlib: return zlib;
    case Codec::None: break;
  }
  throw std::invalid_argument("the acquisition names no codec");
}

// Every accepted type is 4 bytes wide, and encodeArray relies on that when it divides by 4; a
// wider type would need changes there too.
bool codecHandles(Codec codec, ValueType type) {
  switch (codec) {
    case Codec::Vlc:
    case Codec::Vli2: return type == ValueType::Int32 || type == ValueType::UInt32;
    case Codec::Zlib: return type == ValueType::Int32 || type == ValueType::UInt32 || type == ValueType::Float32;
    case Codec::None: return false;
  }
  return false;
}

void encodeArray(Codec codec, ValueType type, std::span<const std::uint8_t> values, int zlibLevel,
                 std::vector<std::uint8_t>& out) {
  if (!codecHandles(codec, type)) {
    throw std::invalid_argument("codec " + toString(codec) + " has no routine for " + toString(type));
  }
  if (values.size() % 4 != 0) {
    throw std::invalid_argument("array bytes are not a whole number of 4-byte elements");
  }
  const std::size_t n = values.size() / 4;
  // Zlib works on plain bytes, so it needs neither the alignment step nor the choice of signedness
  // below.
  if (codec == Codec::Zlib) {
    encodeZlib(values, zlibLevel, out);
    return;
  }
  // The generator's arrays live in aligned vectors; copy when the caller's bytes are not aligned.
  std::vector<std::uint32_t> copy;
  const std::uint32_t* words = nullptr;
  // Reading words through a misaligned pointer is undefined, so the caller's memory is used
  // directly only when its address allows it. An empty span gives n = 0 and nothing is read.
  if (reinterpret_cast<std::uintptr_t>(values.data()) % alignof(std::uint32_t) == 0) {
    words = reinterpret_cast<const std::uint32_t*>(values.data());
  } else {
    copy.resize(n);
    std::memcpy(copy.data(), values.data(), values.size());
    words = copy.data();
  }
  // Signedness selects the encoder overload. Float32 cannot reach the else branch, since
  // codecHandles accepts it for zlib only.
  if (type == ValueType::Int32) {
    const std::span<const std::int32_t> s(reinterpret_cast<const std::int32_t*>(words), n);
    codec == Codec::Vlc ? encodeVlc(s, out) : encodeVli2(s, out);
  } else {
    const std::span<const std::uint32_t> s(words, n);
    codec == Codec::Vlc ? encodeVlc(s, out) : encodeVli2(s, out);
  }
}

std::string toString(Codec codec) {
  switch (codec) {
    case Codec::Vlc: return "vlc";
    case Codec::Vli2: return "vli2";
    case Codec::Zlib: return "zlib";
    case Codec::None: return "none";
  }
  return "none";
}

std::string toString(ValueType type) {
  switch (type) {
    case ValueType::Int32: return "i32";
    case ValueType::UInt32: return "u32";
    case ValueType::Int64: return "i64";
    case ValueType::Float32: return "f32";
    case ValueType::Float64: return "f64";
  }
  return "?";
}

}  // namespace qdxsynth
