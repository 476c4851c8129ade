#pragma once

// Hand-built variable tables, condition blocks and quick-info entries.

#include "qdx_test_bytes.hpp"

#include <array>
#include <optional>

namespace qdx_test {

/// An acquisition key as the extended headers store it.
struct KeyBytes {
  std::uint8_t polarity, acquisitionMode, msLevel, scanMode;
};

/// A table block of `type` whose entries follow its header (16 bytes, or 20 with a key).
inline Bytes table(std::uint16_t type, std::uint16_t entryCount, const Bytes& entries,
                   std::optional<KeyBytes> key = std::nullopt) {
  const std::uint32_t headerBytes = key ? 20 : 16;
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(headerBytes + entries.size())).u16(type).u16(kVersion);
  w.u32(entries.empty() && entryCount == 0 ? 0 : headerBytes).u16(entryCount).u16(0);
  if (key) w.u8(key->polarity).u8(key->acquisitionMode).u8(key->msLevel).u8(key->scanMode);
  w.bytes(entries);
  return w.take();
}

inline Bytes valueEntryInt(std::uint16_t index, std::int32_t v, std::uint32_t high = 0xDEADBEEF) {
  ByteWriter w;
  w.u16(index).s32(v).u32(high);
  return w.take();
}

inline Bytes valueEntryDouble(std::uint16_t index, double v) {
  ByteWriter w;
  w.u16(index).f64(v);
  return w.take();
}

inline Bytes stringEntry(std::uint16_t index, const std::string& text, std::size_t extra = 0) {
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(8 + text.size() + extra)).u16(index).u16(static_cast<std::uint16_t>(text.size()));
  w.u16(0).text(text).zeros(extra);
  return w.take();
}

/// A typed entry with `count` declared values and the payload bytes after its fixed part.
inline Bytes typedEntry(std::uint16_t index, std::uint16_t count, const Bytes& payload) {
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(8 + payload.size())).u16(index).u16(count).u16(0).bytes(payload);
  return w.take();
}

template <class T>
Bytes valuesOf(const std::vector<T>& v) {
  Bytes b(v.size() * sizeof(T));
  if (!b.empty()) std::memcpy(b.data(), v.data(), b.size());
  return b;
}

inline Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

/// A block of `type` with a fixed part of `fixedBytes` (fields from `fields`, placed after the
/// header) and a pool of the sub-blocks after it (pool offset at 8; 0 without sub-blocks).
inline Bytes conditionBlock(std::uint16_t type, std::uint32_t fixedBytes, const std::vector<Bytes>& pool,
                            const std::vector<std::pair<std::size_t, std::uint32_t>>& fields) {
  ByteWriter w;
  w.u32(0).u16(type).u16(kVersion).padTo(fixedBytes);
  for (const auto& [at, v] : fields) w.setU32(at, v);
  if (!pool.empty()) {
    w.setU32(8, static_cast<std::uint32_t>(w.size()));
    for (const auto& b : pool) w.bytes(b);
  }
  w.setU32(0, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

inline Bytes segmentCondition(std::uint32_t number, const std::vector<Bytes>& pool) {
  return conditionBlock(0x2001, 20, pool, {{16, number}});
}

inline Bytes spectrumCondition(std::uint32_t condition, std::uint32_t segment, const std::vector<Bytes>& pool) {
  return conditionBlock(0x2002, 40, pool, {{12, segment}, {16, condition}});
}

inline Bytes msmsParameters(const std::vector<float>& masses, std::uint32_t massOffset = 16) {
  ByteWriter w;
  w.u32(0).u16(0x0005).u16(kVersion).u32(masses.empty() ? 0 : massOffset).u8(static_cast<std::uint8_t>(masses.size()))
      .zeros(3).padTo(massOffset);
  for (float m : masses) w.f32(m);
  w.setU32(0, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

/// The fields of a quick-info record.
struct QuickInfo {
  std::uint64_t time = 1000;
  std::uint32_t spectrum = 1;
  float first = 10.5f, last = 20000.5f, maxIntensity = 500.0f, tic = 9000.0f;
  KeyBytes key{0, 1, 0, 2};
  std::uint32_t calibrationType = 0x11223344;
  std::vector<float> parents;
  Bytes calibration;
};

/// The wrapped data of one extra-file entry: a 12-byte prefix whose u16 at 4 is `distance`, the
/// record at that distance, the parent masses and the calibration bytes behind it.
inline Bytes quickInfoEntry(const QuickInfo& q, std::uint16_t distance = 12) {
  ByteWriter w;
  w.zeros(4).u16(distance).zeros(6).padTo(distance);
  const std::size_t e = w.size();
  w.u16(0).u16(0).u16(0).u16(0).u64(q.time).u32(0).u32(q.spectrum).u32(0).f32(q.first).f32(q.last).f32(-1.0f)
      .f32(q.maxIntensity).f32(q.tic).u8(q.key.polarity).u8(q.key.acquisitionMode).u8(q.key.msLevel)
      .u8(q.key.scanMode).f32(-1.0f).u32(q.calibrationType);
  if (!q.parents.empty()) {
    w.setU16(e + 2, static_cast<std::uint16_t>(w.size() - e));
    for (float m : q.parents) w.f32(m);
  }
  if (!q.calibration.empty()) {
    w.setU16(e + 4, static_cast<std::uint16_t>(w.size() - e));
    w.bytes(q.calibration);
  }
  w.setU16(e, static_cast<std::uint16_t>(w.size() - e));
  return w.take();
}

}  // namespace qdx_test
