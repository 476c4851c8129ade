#pragma once

// Small hand-built byte fixtures of the older format's files: little-endian writers and the
// blocks the readers under test expect.

#include <qarn/test_support/temp_dir.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace qdx_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kVersion = 0xBFA0;

/// Appends little-endian values.
class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  ByteWriter& u16(std::uint16_t v) { return raw(&v, 2); }
  ByteWriter& s16(std::int16_t v) { return raw(&v, 2); }
  ByteWriter& u32(std::uint32_t v) { return raw(&v, 4); }
  ByteWriter& s32(std::int32_t v) { return raw(&v, 4); }
  ByteWriter& u64(std::uint64_t v) { return raw(&v, 8); }
  ByteWriter& f32(float v) { return raw(&v, 4); }
  ByteWriter& f64(double v) { return raw(&v, 8); }
  ByteWriter& zeros(std::size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  ByteWriter& bytes(const Bytes& v) {
    b_.insert(b_.end(), v.begin(), v.end());
    return *this;
  }
  ByteWriter& text(const std::string& s) {
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  /// Pads with zero bytes up to `size` bytes in all.
  ByteWriter& padTo(std::size_t size) {
    if (b_.size() < size) b_.resize(size, 0);
    return *this;
  }
  void setU16(std::size_t at, std::uint16_t v) { std::memcpy(b_.data() + at, &v, 2); }
  void setU32(std::size_t at, std::uint32_t v) { std::memcpy(b_.data() + at, &v, 4); }
  std::size_t size() const { return b_.size(); }
  const Bytes& data() const { return b_; }
  Bytes take() { return std::move(b_); }

 private:
  ByteWriter& raw(const void* p, std::size_t n) {
    const auto* c = static_cast<const std::uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
    return *this;
  }
  Bytes b_;
};

inline void setU16(Bytes& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
inline void setU32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
inline void setU64(Bytes& b, std::size_t at, std::uint64_t v) { std::memcpy(b.data() + at, &v, 8); }

/// A block of `type` whose header is followed by `body`; the size field covers both.
inline Bytes block(std::uint16_t type, const Bytes& body = {}, std::uint16_t version = kVersion) {
  ByteWriter w;
  w.u32(static_cast<std::uint32_t>(8 + body.size())).u16(type).u16(version).bytes(body);
  return w.take();
}

/// A block of `type` with `bodySize` zero bytes after its header.
inline Bytes plainBlock(std::uint16_t type, std::size_t bodySize = 8) { return block(type, Bytes(bodySize, 0)); }

/// A container wrapping `wrapped`: the 12-byte prefix, the wrapped data and zero bytes up to
/// `containedSize` (default: prefix + data + 12).
inline Bytes container(const Bytes& wrapped, std::uint32_t containedSize = 0) {
  if (containedSize == 0) containedSize = static_cast<std::uint32_t>(12 + wrapped.size() + 12);
  ByteWriter w;
  w.u32(containedSize).u16(0x5001).u16(kVersion).u32(containedSize).bytes(wrapped).padTo(containedSize);
  return w.take();
}

/// An index entry of 24 bytes.
inline Bytes indexEntry(std::uint16_t type, std::uint32_t entryIndexNo, std::uint64_t offset) {
  ByteWriter w;
  w.u16(type).zeros(10).u32(entryIndexNo).u64(offset);
  return w.take();
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// A temporary folder with one file of the given bytes; `path()` is the file's path.
class FileFixture {
 public:
  explicit FileFixture(const Bytes& bytes, const std::string& name = "analysis.qdx") : file_(dir_.file(name)) {
    writeBytes(file_, bytes);
  }
  const std::string& path() const { return file_; }
  const qarn::test_support::TempDir& dir() const { return dir_; }

 private:
  qarn::test_support::TempDir dir_{"qdx2sql-test"};
  std::string file_;
};

// --- header blocks ---------------------------------------------------------------------------

/// An analysis description: fixed part of 64 bytes, then the non-empty texts in order, each
/// followed by `pad` NUL bytes; an empty text has offset 0.
inline Bytes analysisDescription(const std::array<std::string, 10>& texts, std::uint16_t family = 0,
                                 float serial = 0.0f, std::uint8_t revision = 0, std::uint8_t sourceType = 0,
                                 std::size_t pad = 1) {
  ByteWriter w;
  w.u32(0).u16(0x3003).u16(kVersion).zeros(40).u16(0).u8(sourceType).u8(0).u16(family).u16(0).f32(serial).u8(revision)
      .zeros(3);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (texts[k].empty()) continue;
    w.setU32(8 + 4 * k, static_cast<std::uint32_t>(w.size()));
    w.text(texts[k]).zeros(pad);
  }
  w.setU32(0, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

inline Bytes calibrationBlock(const Bytes& data) {
  ByteWriter w;
  w.u16(16).u16(0).bytes(data);
  return block(0x0006, w.data());
}

/// A variable description entry with its six texts (empty: offset 0) and `extra` bytes at the end.
inline Bytes varDescEntry(std::uint16_t fileIndex, std::uint8_t typeCode, std::uint8_t vectorFlag,
                          const std::array<std::string, 6>& texts, std::size_t extra = 0) {
  ByteWriter w;
  w.u16(0).u16(fileIndex).u8(typeCode).u8(0).u8(vectorFlag).u8(0).zeros(12);
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (texts[k].empty()) continue;
    w.setU16(8 + 2 * k, static_cast<std::uint16_t>(w.size()));
    w.text(texts[k]).u8(0);
  }
  w.zeros(extra);
  w.setU16(0, static_cast<std::uint16_t>(w.size()));
  return w.take();
}

/// A variable description table holding `entries` directly after its 12-byte fixed part.
inline Bytes varDescTable(const std::vector<Bytes>& entries) {
  ByteWriter w;
  w.u16(12).u16(static_cast<std::uint16_t>(entries.size()));
  for (const auto& e : entries) w.bytes(e);
  return block(0x3002, w.data());
}

/// An analysis header with `text` and a pool of the given sub-blocks (no pool when empty).
inline Bytes analysisHeader(const std::vector<Bytes>& pool, const std::string& text = "",
                            std::uint32_t timeBase = 100) {
  ByteWriter w;
  w.u32(0).u16(0x3001).u16(kVersion).u32(0).u32(0).u32(0).u32(0).u16(0).zeros(6).u32(timeBase).zeros(12);
  w.u8(24).u8(12).u16(2003).s16(60).u16(250).u8(59).u8(58).u8(23).u8(0);
  if (!text.empty()) {
    w.setU32(12, static_cast<std::uint32_t>(w.size()));
    w.setU16(24, static_cast<std::uint16_t>(text.size()));
    w.text(text);
  }
  if (!pool.empty()) {
    w.setU32(16, static_cast<std::uint32_t>(w.size()));
    for (const auto& b : pool) w.bytes(b);
  }
  w.setU32(0, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

/// The stored bytes of the VLC compressor's id.
inline const Bytes& vlcIdBytes() {
  static const Bytes id = {0xCB, 0xA0, 0x1E, 0x4F, 0x6A, 0x5A, 0xED, 0x43,
                           0x95, 0x62, 0xD6, 0xD8, 0x73, 0x03, 0x45, 0x77};
  return id;
}

/// A compression info entry: 24-byte fixed part, the name, `extra` bytes.
inline Bytes compressionEntry(const Bytes& id, const std::string& name, std::size_t extra = 0) {
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(24 + name.size() + extra)).u16(static_cast<std::uint16_t>(name.size())).u32(0);
  w.bytes(id).text(name).zeros(extra);
  return w.take();
}

inline Bytes compressionInfo(const std::vector<Bytes>& entries) {
  ByteWriter w;
  w.u16(12).u8(static_cast<std::uint8_t>(entries.size())).u8(0);
  for (const auto& e : entries) w.bytes(e);
  return block(0x4003, w.data());
}

/// Instrument information with three texts (empty: absent) and `extensions` entries of 24 bytes.
inline Bytes instrumentInfo(const std::array<std::string, 3>& texts, std::uint16_t extensions = 0) {
  ByteWriter w;
  w.u32(0).u16(0x0024).u16(kVersion).zeros(8).u32(0).u32(0).u32(0).u32(0).u16(0).u16(0).u16(0).u16(0);
  for (std::size_t k = 0; k < 3; ++k) {
    if (texts[k].empty()) continue;
    w.setU32(16 + 4 * k, static_cast<std::uint32_t>(w.size()));
    w.setU16(32 + 2 * k, static_cast<std::uint16_t>(texts[k].size()));
    w.text(texts[k]);
  }
  if (extensions != 0) {
    w.setU32(28, static_cast<std::uint32_t>(w.size()));
    w.setU16(38, extensions);
    for (std::uint16_t i = 0; i < extensions; ++i) w.u16(24).zeros(22);
  }
  w.setU32(0, static_cast<std::uint32_t>(w.size()));
  return w.take();
}

}  // namespace qdx_test
