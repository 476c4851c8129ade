/*
 * Loads the three files of an acquisition into memory and turns their bytes into blocks, index
 * entries, spectra and calibrated m/z values that tests can compare. The small little-endian
 * readers check their bounds and throw, and the block walkers build on them to step from header to
 * header. Acquisition reads and parses all three files at construction; blockOf then maps a
 * spectrum number to the offset in main that readLine or readProfile takes. Line positions come
 * back as fractional indices, which blobIndexToMz converts with the blob from the quick info
 * record of the same spectrum.
 */
#pragma once

// A plain reader of the three files of an older-format acquisition, written for the tests from
// the format rules alone: it walks blocks by their sizes, takes fields at their offsets and shares
// nothing with the generator or with any reader of the project.

#include "plain_codecs.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace plain {

// The buffer is sized from the file system first, so a file that yields fewer bytes sets the
// stream's fail state and throws instead of returning a tail of zeros. An empty file gives an
// empty vector.
inline Bytes readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  Bytes bytes(std::filesystem::file_size(file));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return bytes;
}

inline std::uint16_t le16(const Bytes& b, std::size_t at) {
  if (at + 2 > b.size()) throw std::out_of_range("le16 beyond the end");
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::uint64_t le64(const Bytes& b, std::size_t at) {
  // The low word is stored first, and widening before the shift keeps the upper 32 bits.
  return std::uint64_t{le32(b, at)} | std::uint64_t{le32(b, at + 4)} << 32;
}
// bit_cast keeps the stored bit pattern; an ordinary conversion would turn the integer's value
// into a float.
inline float f32(const Bytes& b, std::size_t at) { return std::bit_cast<float>(le32(b, at)); }
inline double f64(const Bytes& b, std::size_t at) { return std::bit_cast<double>(le64(b, at)); }

/// A text of `length` bytes at `at`, trailing NULs removed.
inline std::string text(const Bytes& b, std::size_t at, std::size_t length) {
  if (at + length > b.size()) throw std::out_of_range("text beyond the end");
  std::string t(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + length));
  while (!t.empty() && t.back() == '\0') t.pop_back();
  return t;
}

/// Texts located by offsets alone: each runs to the next non-zero offset (or the end).
inline std::vector<std::string> textsByOffsets(const Bytes& b, std::size_t base, const std::vector<std::size_t>& offsets,
                                               std::size_t end) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    std::size_t next = end;
    // Zero marks an absent text, so it cannot end the one before it. With offsets {20, 0, 26} and
    // end 30 the texts cover 20 to 26, nothing, and 26 to 30.
    for (std::size_t j = k + 1; j < offsets.size(); ++j) {
      if (offsets[j] != 0) {
        next = offsets[j];
        break;
      }
    }
    out.push_back(offsets[k] == 0 || offsets[k] >= next ? std::string() : text(b, base + offsets[k], next - offsets[k]));
  }
  return out;
}

// The eight header bytes of a block, with offset counted from the start of the file. The size
// includes the header, so offset + size is where the next block starts.
struct Block {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  std::uint16_t type = 0;
  std::uint16_t version = 0;
};

inline Block blockAt(const Bytes& b, std::uint64_t at) {
  return {at, le32(b, at), le16(b, at + 4), le16(b, at + 6)};
}

/// Top-level blocks from offset 0 up to the end block or the end of the file.
inline std::vector<Block> topLevel(const Bytes& b) {
  std::vector<Block> out;
  std::uint64_t at = 0;
  while (at < b.size()) {
    const Block k = blockAt(b, at);
    out.push_back(k);
    // The end block is listed too, but its size is not looked at because nothing after it is read.
    if (k.type == 0x5003) break;
    // A size below 8 cannot cover the header, and a size of 0 would keep the walk on the same
    // block forever.
    if (k.size < 8) throw std::runtime_error("block size below its header");
    at += k.size;
  }
  return out;
}

/// Sub-blocks of a pool region [begin, end).
inline std::vector<Block> pool(const Bytes& b, std::uint64_t begin, std::uint64_t end) {
  std::vector<Block> out;
  // No block type ends a pool, only the region's end does, so begin has to be the first byte of a
  // block header.
  for (std::uint64_t at = begin; at < end;) {
    const Block k = blockAt(b, at);
    if (k.size < 8) throw std::runtime_error("pool block size below its header");
    out.push_back(k);
    at += k.size;
  }
  return out;
}

/// Payloads of the containers after the start marker of an index or extra file.
inline std::vector<std::uint64_t> containerPayloads(const Bytes& b, std::uint16_t startMarker) {
  std::vector<std::uint64_t> out;
  bool started = false;
  for (const Block& k : topLevel(b)) {
    if (k.type == 0x5003) break;
    // Blocks ahead of the marker, and the marker itself, are passed over. A file without the
    // marker yields an empty list, not an error.
    if (!started) {
      started = k.type == startMarker;
      continue;
    }
    if (k.type != 0x5001) throw std::runtime_error("expected a container");
    // The payload follows the 8-byte block header and one more 32-bit word, which a caller can
    // reach at payload - 4.
    out.push_back(k.offset + 12);
  }
  return out;
}

struct IndexEntry {
  std::uint16_t type = 0;
  std::uint32_t entryIndex = 0;
  std::uint64_t offset = 0;
};

inline std::vector<IndexEntry> indexEntries(const Bytes& idx) {
  std::vector<IndexEntry> out;
  for (std::uint64_t p : containerPayloads(idx, 0x7002)) {
    if (le32(idx, p - 4) != 48) throw std::runtime_error("index container does not hold 24 bytes");
    out.push_back({le16(idx, p), le32(idx, p + 12), le64(idx, p + 16)});
  }
  return out;
}

struct QuickInfoRecord {
  std::uint64_t ticks = 0;
  std::uint32_t spectrum = 0;
  float firstPosition = 0, lastPosition = 0, maxIntensity = 0, tic = 0;
  std::uint8_t polarity = 0, acquisitionMode = 0, msLevel = 0, scanMode = 0;
  std::vector<float> parents;
  Bytes blob;  ///< type word and calibration bytes
};

inline std::vector<QuickInfoRecord> quickInfos(const Bytes& xtr) {
  std::vector<QuickInfoRecord> out;
  for (std::uint64_t p : containerPayloads(xtr, 0x7004)) {
    // The word at p + 4 is the distance from the payload to the record. The fixed fields and the
    // three offsets below count from e, not from p or the start of the file.
    const std::size_t e = p + le16(xtr, p + 4);
    QuickInfoRecord q;
    const std::uint16_t end = le16(xtr, e), parentOffset = le16(xtr, e + 2), calibrationOffset = le16(xtr, e + 4);
    q.ticks = le64(xtr, e + 8);
    q.spectrum = le32(xtr, e + 20);
    q.firstPosition = f32(xtr, e + 28);
    q.lastPosition = f32(xtr, e + 32);
    q.maxIntensity = f32(xtr, e + 40);
    q.tic = f32(xtr, e + 44);
    q.polarity = xtr[e + 48];
    q.acquisitionMode = xtr[e + 49];
    q.msLevel = xtr[e + 50];
    q.scanMode = xtr[e + 51];
    // The level doubles as the number of parents: level 0 has none, level 2 has two floats in a
    // row.
    for (int i = 0; parentOffset != 0 && i < q.msLevel; ++i) q.parents.push_back(f32(xtr, e + parentOffset + 4 * i));
    // The four bytes of the type word go first, so calibration data starts at blob offset 4, where
    // blobIndexToMz reads it. Without calibration bytes the blob is just these four.
    q.blob.assign(xtr.begin() + static_cast<std::ptrdiff_t>(e + 56), xtr.begin() + static_cast<std::ptrdiff_t>(e + 60));
    if (calibrationOffset != 0 && end > calibrationOffset) {
      q.blob.insert(q.blob.end(), xtr.begin() + static_cast<std::ptrdiff_t>(e + calibrationOffset),
                    xtr.begin() + static_cast<std::ptrdiff_t>(e + end));
    }
    out.push_back(std::move(q));
  }
  return out;
}

struct LineSpectrum {
  std::uint32_t layout = 0;
  std::vector<double> position, intensity, width, area, snr;
  // Keyed by field id 16 to 20. It tells a field that is not stored from one stored for zero
  // lines, since both leave the vector empty.
  std::map<int, bool> present;
};

inline LineSpectrum readLine(const Bytes& m, std::uint64_t at) {
  const Block k = blockAt(m, at);
  if (k.type != 0x1002) throw std::runtime_error("not a line block");
  LineSpectrum s;
  s.layout = le32(m, at + 20);
  const std::uint32_t n = le32(m, at + 24);
  const std::uint64_t x = at + 52;
  std::vector<double>* fields[] = {&s.position, &s.intensity, &s.width, &s.area, &s.snr};
  for (int id = 16; id <= 20; ++id) {
    // The table of offsets starts 4 bytes into x with one word per id, so the word for id 18
    // (width) is at x + 12. The offsets found there count from x as well.
    const std::uint32_t offset = le32(m, x + 4 + 4 * static_cast<std::uint64_t>(id - 16));
    s.present[id] = offset != 0;
    if (offset == 0) continue;
    // Layout 2 holds doubles throughout, layout 3 only for the positions; any other layout is read
    // as floats.
    const bool wide = s.layout == 2 || (s.layout == 3 && id == 16);
    for (std::uint32_t i = 0; i < n; ++i) {
      fields[id - 16]->push_back(wide ? f64(m, x + offset + 8ull * i) : f32(m, x + offset + 4ull * i));
    }
  }
  return s;
}

/// The profile of a scan block as doubles; `codec` is the acquisition's codec text.
inline std::vector<double> readProfile(const Bytes& m, std::uint64_t at, const std::string& codec) {
  const Block k = blockAt(m, at);
  if (k.type != 0x1001) throw std::runtime_error("not a scan block");
  const std::uint8_t raw = m[at + 20], compressed = m[at + 22];
  // Counts elements when the values are stored raw but bytes when they are compressed, which is
  // why the two copies below differ in length.
  const std::uint32_t count = le32(m, at + 24);
  const std::uint64_t data = at + 44;
  auto element = [](const Bytes& b, std::size_t i, std::uint8_t type) -> double {
    switch (type) {
      case 5: return static_cast<std::int32_t>(le32(b, 4 * i));
      case 6: return le32(b, 4 * i);
      case 9: return f32(b, 4 * i);
      case 10: return f64(b, 8 * i);
    }
    throw std::runtime_error("unknown element type");
  };
  std::vector<double> out;
  if (compressed == 0xFF || codec.empty()) {
    const std::size_t size = raw == 10 ? 8 : 4;
    const Bytes values(m.begin() + static_cast<std::ptrdiff_t>(data), m.begin() + static_cast<std::ptrdiff_t>(data + size * count));
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(element(values, i, raw));
    return out;
  }
  const Bytes array(m.begin() + static_cast<std::ptrdiff_t>(data), m.begin() + static_cast<std::ptrdiff_t>(data + count));
  if (codec == "zlib") {
    const Bytes inflated = inflateAll(array);
    for (std::size_t i = 0; i + 4 <= inflated.size(); i += 4) out.push_back(element(inflated, i / 4, compressed));
    return out;
  }
  const std::vector<std::uint32_t> words = codec == "vlc" ? decodeVlc(array) : decodeVli2(array);
  for (std::uint32_t w : words) {
    // The decoders work modulo 2^32, so the sign is restored here: the word 0xFFFFFFFF becomes -1
    // for type 5 and 4294967295 otherwise.
    out.push_back(compressed == 5 ? static_cast<double>(static_cast<std::int32_t>(w)) : static_cast<double>(w));
  }
  return out;
}

/// m/z of a fractional index through a spectrum calibration blob (types 1, 3, 9, 10, 0x101).
inline double blobIndexToMz(const Bytes& blob, double index) {
  const std::uint16_t type = le16(blob, 0);
  if (type == 0x101) {
    const std::int32_t mode = static_cast<std::int32_t>(le32(blob, 4));
    const double beta = f64(blob, 16), high = f64(blob, 24), low = f64(blob, 44), width = f64(blob, 52);
    const auto size = static_cast<double>(static_cast<std::int32_t>(le32(blob, 36)));
    // f falls from low + width at index 0 to low at index size - 1, while in mode 4 it reaches low
    // only at index size. For size 5 and width 8, index 1 gives low + 6, or low + 6.4 in mode 4.
    const double f = low + width - index * width / (mode == 4 ? size : size - 1.0);
    return high / (f + beta);
  }
  if (type != 1 && type != 3 && type != 9 && type != 10) throw std::runtime_error("unexpected blob type");
  const double delay = f64(blob, 4), base = f64(blob, 12), c0 = f64(blob, 20), c1 = f64(blob, 28), c2 = f64(blob, 36);
  const double t = index * base + delay;
  const double b = std::sqrt(1.0e12 / c1);
  // t = c0 + b x + c2 x^2 with x = sqrt(m/z).
  const double x = c2 == 0.0 ? (t - c0) / b : (-b + std::sqrt(b * b - 4.0 * c2 * (c0 - t))) / (2.0 * c2);
  return x * x;
}

/// The whole acquisition, read plainly.
struct Acquisition {
  Bytes main, index, extra;
  std::vector<Block> blocks;
  std::vector<IndexEntry> entries;
  std::vector<QuickInfoRecord> quick;
  std::string codec;  ///< from COMPRESSION_INFO: vlc, vli2, zlib or empty

  explicit Acquisition(const std::filesystem::path& d)
      : main(readBytes(d / "analysis.qdx")), index(readBytes(d / "analysis.qdx_idx")),
        extra(readBytes(d / "analysis.qdx_xtr")) {
    blocks = topLevel(main);
    entries = indexEntries(index);
    quick = quickInfos(extra);
    for (const Block& k : blocks) {
      // A zero at offset 10 leaves codec empty, which makes readProfile take the values as stored
      // raw.
      if (k.type == 0x4003 && main[k.offset + 10] > 0) {
        const std::size_t e = k.offset + le16(main, k.offset + 8);
        const std::uint32_t first = le32(main, e + 8);
        codec = first == 0x4F1EA0CB ? "vlc" : first == 0x7F88E97F ? "vli2" : first == 0x6BB2E64A ? "zlib" : "?";
      }
    }
  }
  /// Offset of a spectrum's block of an index entry type (0 when absent).
  std::uint64_t blockOf(std::uint32_t spectrum, std::uint16_t type) const {
    // Entries are read in file order with a running state: 0x2002 opens a spectrum, and the next
    // 0x2002 or 0x2001 closes it. entryIndex counts from 0 and spectrum from 1, so spectrum 3
    // belongs to entryIndex 2. The first entry of the wanted type is returned.
    bool inSpectrum = false;
    for (const IndexEntry& e : entries) {
      if (e.type == 0x2002) inSpectrum = e.entryIndex + 1 == spectrum;
      if (e.type == 0x2001) inSpectrum = false;
      if (inSpectrum && e.type == type) return e.offset;
    }
    return 0;
  }
};

}  // namespace plain
