/*
 * Serialises the acquisition's records as byte blocks that open with a size, a type and a version.
 * Most builders call beginBlock, append their fields through a ByteWriter on the same vector and
 * finish with endBlock, which fills in the size once it is known. Offsets stored in a block count
 * from its first byte, so the offset constants must equal the bytes written ahead of the data they
 * point at. container works out its total beforehand and writes it directly.
 */
#include <qdxsynth/blocks.hpp>

#include <qdxsynth/byte_writer.hpp>

#include <stdexcept>
#include <string>

namespace qdxsynth {
namespace {

// Joins the pool blocks without padding; the callers store an offset for the first one only.
void appendPool(Bytes& out, std::span<const Bytes> pool) {
  for (const Bytes& b : pool) {
    out.insert(out.end(), b.begin(), b.end());
  }
}

// For texts the length includes the closing NUL, so 65,534 characters still fit, while one more
// throws instead of wrapping to 0.
std::uint16_t u16Checked(std::size_t v, const char* what) {
  if (v > 0xffff) {
    throw std::length_error(std::string(what) + " exceeds 65535 bytes");
  }
  return static_cast<std::uint16_t>(v);
}

}  // namespace

// Writes an 8-byte header whose size is still 0 and returns its position, which endBlock needs to
// patch that size.
std::size_t beginBlock(Bytes& out, std::uint16_t type) {
  const std::size_t start = out.size();
  ByteWriter w(out);
  w.u32(0);
  w.u16(type);
  w.u16(kBlockVersion);
  return start;
}

void endBlock(Bytes& out, std::size_t start) {
  // Everything appended since beginBlock counts, header included, so a block must be closed before
  // unrelated bytes go into `out`.
  const std::size_t size = out.size() - start;
  if (size > 0xffffffffu) {
    throw std::length_error("block exceeds 4 GiB");
  }
  ByteWriter(out).patchU32(start, static_cast<std::uint32_t>(size));
}

// With no payload the result is the bare header, and its size field reads 8.
Bytes plainBlock(std::uint16_t type, std::size_t payloadBytes) {
  Bytes out;
  const std::size_t start = beginBlock(out, type);
  out.resize(out.size() + payloadBytes, 0);
  endBlock(out, start);
  return out;
}

// The NUL belongs to the stored length, so even an empty text takes one byte.
std::string storedText(const std::string& text) { return text + std::string(1, '\0'); }

Bytes analysisHeaderBlock(const std::string& text, std::uint32_t timeBaseMicroseconds, const AcquisitionTime& t,
                          std::span<const Bytes> pool) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kAnalysisHeader);
  const std::string stored = storedText(text);
  // The 8 header bytes and the 52 bytes of fields below put the text at 60; adding a field there
  // moves both offsets.
  const std::uint32_t textOffset = 60;
  // Rounds the text up to 4 bytes: 5 characters are stored as 6, padded by 2, and the pool starts
  // at 68.
  const std::uint32_t poolOffset = static_cast<std::uint32_t>(60 + stored.size() + (4 - stored.size() % 4) % 4);
  w.u32(0);
  w.u32(textOffset);
  w.u32(pool.empty() ? 0 : poolOffset);
  w.u32(0);
  w.u16(u16Checked(stored.size(), "analysis header text"));
  w.zeros(6);
  w.u32(timeBaseMicroseconds);
  w.zeros(12);
  w.u8(t.day);
  w.u8(t.month);
  w.u16(t.year);
  w.s16(t.timeZoneMinutes);
  w.u16(t.millisecond);
  w.u8(t.second);
  w.u8(t.minute);
  w.u8(t.hour);
  w.u8(0);
  w.text(stored);
  // Padding is counted from the start of the vector, which is also the block's start because `out`
  // began empty; that keeps it in step with poolOffset.
  w.align(4);
  appendPool(out, pool);
  endBlock(out, start);
  return out;
}

// The 64 fixed bytes are the 8-byte header, 4 bytes of offset per text and 16 bytes of instrument
// fields, which adds up only for ten texts.
Bytes analysisDescriptionBlock(const AnalysisDescription& d) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kAnalysisDescription);
  // Texts follow the 64-byte fixed part in order; a text's length is the distance to the next
  // present text (or the block's end), so each keeps its closing NUL inside that span.
  std::uint32_t offset = 64;
  // Empty texts get offset 0 and no bytes, so "ab", "" and "c" receive 64, 0 and 67. The loop that
  // writes the texts must skip the same ones.
  for (const std::string& text : d.texts) {
    w.u32(text.empty() ? 0u : offset);
    if (!text.empty()) {
      offset += static_cast<std::uint32_t>(storedText(text).size());
    }
  }
  w.u16(0);
  w.u8(d.instrumentSourceType);
  w.u8(0);
  w.u16(d.instrumentFamily);
  w.u16(0);
  w.f32(d.serialNumber);
  w.u8(d.instrumentRevision);
  w.zeros(3);
  for (const std::string& text : d.texts) {
    if (!text.empty()) {
      w.text(storedText(text));
    }
  }
  endBlock(out, start);
  return out;
}

Bytes calibrationBlock(std::span<const std::uint8_t> blob) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kCalibration);
  w.u16(16);
  w.u16(0);
  w.bytes(blob);
  endBlock(out, start);
  return out;
}

Bytes compressionInfoBlock(Codec codec) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kCompressionInfo);
  // Header and these three fields take 12 bytes, so the entry, if there is one, starts at byte 12;
  // without a codec the block ends there.
  w.u16(12);
  w.u8(codec == Codec::None ? 0 : 1);
  w.u8(0);
  if (codec != Codec::None) {
    const CodecIdentity& id = codecIdentity(codec);
    const std::string name = storedText(id.description);
    // An entry has 24 fixed bytes before its name. "DPCM/VLC based compressor" is stored as 26
    // bytes and padded by 2, giving 52.
    const std::size_t entrySize = 24 + name.size() + (4 - name.size() % 4) % 4;
    w.u16(u16Checked(entrySize, "compression entry"));
    w.u16(static_cast<std::uint16_t>(name.size()));
    w.u32(0);
    w.bytes(id.storedUuid);
    w.text(name);
    w.align(4);
  }
  endBlock(out, start);
  return out;
}

Bytes instrumentInfoBlock(const std::string& first, const std::string& second, const std::string& third,
                          std::uint16_t extensionEntries) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kInstrumentInfo);
  const std::string a = storedText(first), b = storedText(second), c = storedText(third);
  const std::uint32_t offsetA = 40;
  const auto offsetB = static_cast<std::uint32_t>(offsetA + a.size());
  const auto offsetC = static_cast<std::uint32_t>(offsetB + b.size());
  const auto textEnd = static_cast<std::uint32_t>(offsetC + c.size());
  // The texts are packed back to back and only their end is rounded up: three empty texts end at
  // 43, so the extensions start at 44.
  const std::uint32_t extensionOffset = textEnd + (4 - textEnd % 4) % 4;
  w.zeros(8);
  w.u32(offsetA);
  w.u32(offsetB);
  w.u32(offsetC);
  w.u32(extensionEntries == 0 ? 0 : extensionOffset);
  w.u16(u16Checked(a.size(), "instrument text"));
  w.u16(u16Checked(b.size(), "instrument text"));
  w.u16(u16Checked(c.size(), "instrument text"));
  w.u16(extensionEntries);
  w.text(a);
  w.text(b);
  w.text(c);
  w.align(4);
  for (std::uint16_t i = 0; i < extensionEntries; ++i) {
    w.u16(24);
    w.u16(static_cast<std::uint16_t>(i + 1));
    w.zeros(20);
  }
  endBlock(out, start);
  return out;
}

Bytes segmentConditionBlock(std::uint32_t segment, std::span<const Bytes> pool) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kSegmentCondition);
  // The pool follows the header and three 4-byte fields, hence 20; an offset of 0 marks an empty
  // pool.
  w.u32(pool.empty() ? 0 : 20);
  w.u32(0);
  w.u32(segment);
  appendPool(out, pool);
  endBlock(out, start);
  return out;
}

Bytes spectrumConditionBlock(std::uint32_t segment, std::uint32_t conditionNumber, std::span<const Bytes> pool) {
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kSpectrumCondition);
  w.u32(pool.empty() ? 0 : 40);
  w.u32(segment);
  w.u32(conditionNumber);
  w.u32(0);
  w.u64(0);
  w.u16(0xffff);
  w.u8(0xff);
  w.u8(0);
  w.f32(-1.0f);
  appendPool(out, pool);
  endBlock(out, start);
  return out;
}

Bytes msmsParameterBlock(std::span<const float> masses) {
  // The count is stored in a single byte, so a longer list cannot be represented.
  if (masses.size() > 255) {
    throw std::length_error("more than 255 MS/MS parameter masses");
  }
  Bytes out;
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kMsMsParameters);
  w.u32(masses.empty() ? 0 : 16);
  w.u8(static_cast<std::uint8_t>(masses.size()));
  w.zeros(3);
  for (float m : masses) {
    w.f32(m);
  }
  endBlock(out, start);
  return out;
}

Bytes container(std::span<const std::uint8_t> payload) {
  Bytes out;
  ByteWriter w(out);
  // 12 bytes go in front of the payload, with the total written twice, and 12 zero bytes follow
  // it, so an empty payload still makes 24 bytes.
  const std::size_t total = 12 + payload.size() + 12;
  if (total > 0xffffffffu) {
    throw std::length_error("container exceeds 4 GiB");
  }
  w.u32(static_cast<std::uint32_t>(total));
  w.u16(restype::kContainer);
  w.u16(kBlockVersion);
  w.u32(static_cast<std::uint32_t>(total));
  w.bytes(payload);
  w.zeros(12);
  return out;
}

// The entry itself is 24 bytes long, so each call returns a container of 48 bytes.
Bytes indexEntry(std::uint16_t entryType, std::uint32_t entryIndex, std::uint64_t offset) {
  Bytes entry;
  ByteWriter w(entry);
  w.u16(entryType);
  w.zeros(10);
  w.u32(entryIndex);
  w.u64(offset);
  return container(entry);
}

}  // namespace qdxsynth
