/*
 * Serializes a spectrum's scan, profile and line data into typed blocks, and a short summary
 * record into a container of its own. The block functions append to the caller's buffer:
 * beginBlock returns a start position, the fields follow in a fixed order, and endBlock takes that
 * position to close the block. Profile values may pass through a codec before they reach the scan
 * block, while line arrays go out raw behind a table of offsets computed ahead of the data.
 * Offsets and header sizes are summed by hand, so adding or moving a field means changing those
 * sums too.
 */
#include <qdxsynth/spectrum_blocks.hpp>

#include <qdxsynth/byte_writer.hpp>

#include <bit>
#include <cstring>
#include <stdexcept>

namespace qdxsynth {

void appendScanSpectrumBlock(Bytes& out, const ScanBlockFields& f, std::span<const std::uint8_t> data) {
  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kScanSpectrum);
  w.zeros(12);
  w.u8(f.rawType);
  w.u8(0);
  w.u8(f.compressedType);
  w.u8(0);
  w.u32(f.count);
  w.zeros(4);
  w.f32(f.minIntensity);
  w.f32(f.maxIntensity);
  w.f32(f.tic);
  w.bytes(data);
  endBlock(out, start);
}

// The unit of `count` depends on the branch: with a codec it is the encoded size in bytes, without
// one the number of values. 800 bytes of 8-byte values stored raw give a count of 100, with 0xFF
// as the compressed type.
void appendProfileBlock(Bytes& out, Codec codec, ValueType type, std::span<const std::uint8_t> values, int zlibLevel,
                        float minIntensity, float maxIntensity, float tic) {
  ScanBlockFields f;
  f.rawType = static_cast<std::uint8_t>(type);
  f.minIntensity = minIntensity;
  f.maxIntensity = maxIntensity;
  f.tic = tic;
  if (codecHandles(codec, type)) {
    Bytes encoded;
    encodeArray(codec, type, values, zlibLevel, encoded);
    f.compressedType = static_cast<std::uint8_t>(type);
    f.count = static_cast<std::uint32_t>(encoded.size());
    appendScanSpectrumBlock(out, f, encoded);
  } else {
    f.compressedType = 0xFF;
    f.count = static_cast<std::uint32_t>(values.size() / elementSize(type));
    appendScanSpectrumBlock(out, f, values);
  }
}

namespace {

/// Appends values as little-endian f64 or f32 (narrowed) in one pass.
void appendValues(Bytes& out, std::span<const double> values, bool wide) {
  static_assert(std::endian::native == std::endian::little, "the generator writes little-endian values directly");
  const std::size_t at = out.size();
  out.resize(at + values.size() * (wide ? 8 : 4));
  // Taken after the resize, which may move the buffer.
  std::uint8_t* p = out.data() + at;
  for (double v : values) {
    if (wide) {
      std::memcpy(p, &v, 8);
      p += 8;
    } else {
      const auto f = static_cast<float>(v);
      std::memcpy(p, &f, 4);
      p += 4;
    }
  }
}

}  // namespace

void appendLineSpectrumBlock(Bytes& out, LineLayout layout, const LineArrays& l) {
  const std::size_t n = l.positions.size();
  if (l.intensities.size() != n || (!l.widths.empty() && l.widths.size() != n) ||
      (!l.areas.empty() && l.areas.size() != n) || (!l.snr.empty() && l.snr.size() != n)) {
    throw std::invalid_argument("line arrays differ in length");
  }
  if (n > 0xffffffffu) {
    throw std::length_error("too many lines");
  }
  // Positions are wide in every layout but Float32, so a layout can pair 8-byte positions with
  // 4-byte attributes. The extended header takes 44 or 40 bytes because its last field, the noise,
  // follows the attribute width.
  const bool wideAttributes = layout == LineLayout::Float64;
  const bool widePositions = layout != LineLayout::Float32;
  const std::size_t extendedSize = wideAttributes ? 44 : 40;
  const std::size_t positionBytes = n * (widePositions ? 8 : 4);
  const std::size_t attributeBytes = n * (wideAttributes ? 8 : 4);

  ByteWriter w(out);
  const std::size_t start = beginBlock(out, restype::kLineSpectrum);
  w.zeros(12);
  w.u32(static_cast<std::uint32_t>(layout));
  w.u32(static_cast<std::uint32_t>(n));
  w.u32(0xFF);
  w.f32(l.firstPosition);
  w.f32(l.lastPosition);
  w.f32(l.minIntensity);
  w.f32(l.maxIntensity);
  w.f32(l.tic);
  // Extended line header: field offsets relative to its own start.
  std::size_t offset = extendedSize;
  const std::span<const double> attributes[4] = {l.intensities, l.widths, l.areas, l.snr};
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(offset));  // field 16: positions
  offset += positionBytes;
  // An absent array gets offset 0 and takes no space. With Float64, 10 lines and no widths,
  // positions start at 44, intensities at 124, areas at 204 and snr at 284. The address comparison
  // works because `a` is a reference; it gives intensities an offset even when there are no lines.
  for (const auto& a : attributes) {  // fields 17 to 20
    const bool present = &a == &attributes[0] || !a.empty();
    w.u32(present ? static_cast<std::uint32_t>(offset) : 0u);
    if (present) {
      offset += attributeBytes;
    }
  }
  w.u32(0);  // field 21 is never written
  w.zeros(8);
  if (wideAttributes) {
    w.f64(l.noise);
  } else {
    w.f32(static_cast<float>(l.noise));
  }
  appendValues(out, l.positions, widePositions);
  for (const auto& a : attributes) {
    appendValues(out, a, wideAttributes);
  }
  endBlock(out, start);
}

Bytes quickInfoContainer(const QuickInfo& q) {
  if (q.parentMasses.size() > 255 || q.msLevel != q.parentMasses.size()) {
    throw std::invalid_argument("quick info: the MS level must equal the number of parent masses");
  }
  if (q.calibrationBlob.size() < 4) {
    throw std::invalid_argument("quick info: a calibration blob has at least its 4-byte header");
  }
  Bytes payload;
  ByteWriter w(payload);
  // Prefix: the distance to the record at offset 4; the other bytes are not used.
  w.zeros(4);
  w.u16(12);
  w.zeros(6);
  // The fixed part of the record, counted from the size field below, is 60 bytes long. Two parent
  // masses and a 20-byte blob put the variable part of the blob at 68 and the end at 84.
  const std::size_t parentOffset = 60;
  const std::size_t calibrationOffset = parentOffset + 4 * q.parentMasses.size();
  const std::size_t end = calibrationOffset + (q.calibrationBlob.size() - 4);
  if (end > 0xffff) {
    throw std::length_error("quick info record exceeds 65535 bytes");
  }
  w.u16(static_cast<std::uint16_t>(end));
  w.u16(q.parentMasses.empty() ? 0 : static_cast<std::uint16_t>(parentOffset));
  w.u16(q.calibrationBlob.size() > 4 ? static_cast<std::uint16_t>(calibrationOffset) : 0);
  w.u16(0);
  w.u64(q.ticks);
  w.u32(0);
  w.u32(q.spectrumNumber);
  w.u32(0);
  w.f32(q.firstPosition);
  w.f32(q.lastPosition);
  w.f32(-1.0f);
  w.f32(q.maxIntensity);
  w.f32(q.tic);
  w.u8(q.polarity);
  w.u8(q.acquisitionMode);
  w.u8(q.msLevel);
  w.u8(q.scanMode);
  w.f32(-1.0f);
  // The blob is split: its 4-byte header closes the fixed part, and the remainder goes behind the
  // parent masses.
  w.bytes(std::span<const std::uint8_t>(q.calibrationBlob.data(), 4));
  for (float m : q.parentMasses) {
    w.f32(m);
  }
  w.bytes(std::span<const std::uint8_t>(q.calibrationBlob.data() + 4, q.calibrationBlob.size() - 4));
  return container(payload);
}

}  // namespace qdxsynth
