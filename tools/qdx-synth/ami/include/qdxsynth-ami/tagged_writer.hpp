#pragma once

// The primitive forms of the calibrator file's tagged blob, written on their own: 32-bit record
// tags, versions (major then minor, 16 bits each), one-byte bools, tagged strings (current and
// legacy form) and "CArray" sequences with 32-bit counts. All numbers little-endian.

#include <qdxsynth/byte_writer.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qdxsynth::ami {

/// A record version, major.minor.
struct Version {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
};

/// The tag of a type name: a 16-bit accumulator f (start 0) takes every byte b as
/// f = rotl16(f ^ b, 1); the tag is ((f << 4) | 0xBFA00000) ^ length. 0xBFA00000 for "".
std::uint32_t nameTag(std::string_view name);

/// Appends the primitive forms to a byte vector.
class TaggedWriter {
 public:
  explicit TaggedWriter(std::vector<std::uint8_t>& target) : w_(target) {}

  std::vector<std::uint8_t>& bytes() { return w_.bytes(); }
  std::size_t size() const { return w_.size(); }

  void tag(std::uint32_t value) { w_.u32(value); }
  void version(Version v) {
    w_.u16(v.major);
    w_.u16(v.minor);
  }
  /// A record head: its tag and version.
  void head(std::uint32_t tagValue, Version v) {
    tag(tagValue);
    version(v);
  }
  void boolean(bool value) { w_.u8(value ? 1 : 0); }
  void u8(std::uint8_t v) { w_.u8(v); }
  void u16(std::uint16_t v) { w_.u16(v); }
  void s16(std::int16_t v) { w_.s16(v); }
  void u32(std::uint32_t v) { w_.u32(v); }
  void s32(std::int32_t v) { w_.s32(v); }
  void f32(float v) { w_.f32(v); }
  void f64(double v) { w_.f64(v); }
  void raw(std::span<const std::uint8_t> data) { w_.bytes(data); }

  /// Current string form: tag of "CString-ASCII", length + 1, the characters, a zero byte.
  void text(std::string_view t);
  /// Legacy string form: tag of "std_string_ascii", the length, the characters.
  void legacyText(std::string_view t);

  /// The head of a sequence: "CArray" (0xBFA00001) and the element count.
  void arrayHead(std::uint32_t count);
  /// A byte array: "CArray", the count, the bytes.
  void byteArray(std::span<const std::uint8_t> data);
  void f64Array(const std::vector<double>& values);
  void f32Array(const std::vector<float>& values);
  void s32Array(const std::vector<std::int32_t>& values);

 private:
  ByteWriter w_;
};

/// The bytes of one record: `write(TaggedWriter&, const Record&)`, found beside the record type.
template <class Record>
std::vector<std::uint8_t> encode(const Record& record) {
  std::vector<std::uint8_t> out;
  TaggedWriter w(out);
  write(w, record);
  return out;
}

}  // namespace qdxsynth::ami
