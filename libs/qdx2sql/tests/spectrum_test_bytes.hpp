#pragma once

// Hand-built scan and line spectrum blocks.

#include "qdx_test_bytes.hpp"

#include <map>

namespace qdx_test {

/// The little-endian bytes of values.
template <class T>
Bytes bytesOf(const std::vector<T>& values) {
  Bytes b(values.size() * sizeof(T));
  if (!b.empty()) std::memcpy(b.data(), values.data(), b.size());
  return b;
}

/// A scan block: 44-byte header with the value types and count, then `data`.
inline Bytes scanBlock(std::uint8_t rawType, std::uint8_t compressedType, std::uint32_t count, const Bytes& data) {
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(44 + data.size())).u16(0x1001).u16(kVersion).zeros(12);
  w.u8(rawType).u8(0).u8(compressedType).u8(0).u32(count).zeros(4).f32(1.0f).f32(2.0f).f32(3.0f).bytes(data);
  return w.take();
}

/// A line block of `layout` with the given field arrays (field id -> bytes) after its headers.
inline Bytes lineBlock(std::uint32_t layout, std::uint32_t lineCount, const std::map<std::uint8_t, Bytes>& fields) {
  const std::size_t extended = layout == 2 ? 44 : 40;
  ByteWriter w;
  w.u32(0).u16(0x1002).u16(kVersion).zeros(12).u32(layout).u32(lineCount).u32(0xFF);
  w.f32(-1).f32(-1).f32(-1).f32(-1).f32(-1);
  const std::size_t x = w.size();
  w.zeros(extended);
  for (const auto& [id, bytes] : fields) {
    w.setU32(x + 4 + 4 * (id - 16), static_cast<std::uint32_t>(w.size() - x));
    w.bytes(bytes);
  }
  w.setU32(0, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

}  // namespace qdx_test
