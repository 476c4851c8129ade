/*
 * Implements the framings shared by the record writers: name tags, the two string forms and
 * counted arrays, which all go through arrayHead.
 */
#include <qdxsynth-ami/tagged_writer.hpp>

#include <qdxsynth-ami/record_tags.hpp>

namespace qdxsynth::ami {

std::uint32_t nameTag(std::string_view name) {
  std::uint16_t f = 0;
  std::uint32_t length = 0;
  for (char c : name) {
    // A zero byte ends the name, so a name starting with one gets the same tag as an empty name.
    if (c == '\0') break;
    // The cast keeps bytes above 0x7F from being sign-extended into the upper half of f where char
    // is signed.
    const std::uint16_t x = static_cast<std::uint16_t>(f ^ static_cast<std::uint8_t>(c));
    f = static_cast<std::uint16_t>((x << 1) | (x >> 15));
    ++length;
  }
  if (length == 0) return 0xBFA00000u;
  // For "abc", f ends as 0x0246; shifted it is 0x2460, and with the base and length 3 the tag is
  // 0xBFA02463.
  return ((static_cast<std::uint32_t>(f) << 4) | 0xBFA00000u) ^ length;
}

void TaggedWriter::text(std::string_view t) {
  tag(nameTag("CString-ASCII"));
  // The count includes the zero byte below, so "ab" stores 3.
  w_.u32(static_cast<std::uint32_t>(t.size() + 1));
  w_.text(t);
  w_.u8(0);
}

void TaggedWriter::legacyText(std::string_view t) {
  tag(nameTag("std_string_ascii"));
  w_.u32(static_cast<std::uint32_t>(t.size()));
  w_.text(t);
}

void TaggedWriter::arrayHead(std::uint32_t count) {
  tag(tags::kArray);
  w_.u32(count);
}

void TaggedWriter::byteArray(std::span<const std::uint8_t> data) {
  arrayHead(static_cast<std::uint32_t>(data.size()));
  w_.bytes(data);
}

void TaggedWriter::f64Array(const std::vector<double>& values) {
  arrayHead(static_cast<std::uint32_t>(values.size()));
  for (double v : values) w_.f64(v);
}

void TaggedWriter::f32Array(const std::vector<float>& values) {
  arrayHead(static_cast<std::uint32_t>(values.size()));
  for (float v : values) w_.f32(v);
}

void TaggedWriter::s32Array(const std::vector<std::int32_t>& values) {
  arrayHead(static_cast<std::uint32_t>(values.size()));
  for (std::int32_t v : values) w_.s32(v);
}

}  // namespace qdxsynth::ami
