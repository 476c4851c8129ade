/*
 * Turns the raw bytes of a store back into peaks and spectra, and calibration rows into mass and
 * mobility values. Frames go from a byte offset in the Frames table to a block decoder, which
 * undoes the compression, rebuilds the words and turns them into peaks with absolute indices.
 * Malformed sizes or payloads that the decoders detect raise std::runtime_error. The functions
 * keep no state between calls, and the SQL helpers expect their columns in a fixed order.
 */
#pragma once

// Decoding of the generator's files written for the tests alone, from the format rules: block
// layouts, run-length words, byte planes, scan index, calibration formulas. Nothing here comes
// from the generator's own code or from any reader of the project.

#include <tdfsynth/block_encoding.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <liblzf/lzf.h>
#include <zstd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace plain {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file; one that cannot be opened gives an empty vector, not an exception.
inline Bytes readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian whatever the host: bytes 16, 1, 0, 0 give 272. The caller must make sure that four
// bytes can be read.
inline std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

/// Words from byte planes: byte j of word i at j * n + i.
inline std::vector<std::uint32_t> fromPlanes(const Bytes& bytes) {
  // The division drops up to three trailing bytes: 99 bytes give 24 words, with planes at 0, 24,
  // 48 and 72, and bytes 96 to 98 are not read.
  const std::size_t n = bytes.size() / 4;
  std::vector<std::uint32_t> words(n);
  for (std::size_t i = 0; i < n; ++i) {
    words[i] = std::uint32_t{bytes[i]} | std::uint32_t{bytes[n + i]} << 8 | std::uint32_t{bytes[2 * n + i]} << 16 |
               std::uint32_t{bytes[3 * n + i]} << 24;
  }
  return words;
}

inline Bytes zstdDecompress(const std::uint8_t* data, std::size_t size) {
  // The output is sized from the frame header, so a frame that does not state its content size is
  // refused before anything is allocated.
  const unsigned long long content = ZSTD_getFrameContentSize(data, size);
  if (content == ZSTD_CONTENTSIZE_UNKNOWN || content == ZSTD_CONTENTSIZE_ERROR) {
    throw std::runtime_error("zstd frame without content size");
  }
  Bytes out(content);
  const std::size_t n = ZSTD_decompress(out.data(), out.size(), data, size);
  if (ZSTD_isError(n) || n != content) {
    throw std::runtime_error("zstd decompression failed");
  }
  return out;
}

/// Peaks of one scan from run-length words (-k skips k bins, w >= 0 is the current bin's count).
inline std::vector<tdfsynth::ScanPeak> fromRunLength(const std::vector<std::int32_t>& words, bool keepZeros = false) {
  // The words 5, -3, 0, 7 give the peaks (0, 5) and (5, 7), and with keepZeros also (4, 0) between
  // them.
  std::vector<tdfsynth::ScanPeak> peaks;
  std::uint32_t bin = 0;
  for (std::int32_t w : words) {
    if (w < 0) {
      // Widened before the sign change, because the lowest 32-bit value has no positive
      // counterpart in 32 bits.
      bin += static_cast<std::uint32_t>(-static_cast<std::int64_t>(w));
    } else {
      if (w > 0 || keepZeros) {
        peaks.push_back({bin, static_cast<std::uint32_t>(w)});
      }
      // A 0 word takes up its bin like any other count, even when no peak is kept for it.
      ++bin;
    }
  }
  return peaks;
}

inline std::vector<std::int32_t> lzfWords(const std::uint8_t* data, std::size_t size) {
  // Room for 4 MiB, or 1048576 words. LZF data does not carry its unpacked size, and a payload
  // that needs more makes lzf_decompress return 0, which is treated as an error.
  std::vector<std::uint8_t> out(1 << 22);
  const unsigned n = lzf_decompress(data, static_cast<unsigned>(size), out.data(), static_cast<unsigned>(out.size()));
  if (n == 0 || n % 4 != 0) {
    throw std::runtime_error("bad LZF scan payload");
  }
  std::vector<std::int32_t> words(n / 4);
  std::memcpy(words.data(), out.data(), n);
  return words;
}

/// A type 1 block: reserved word, numScans, offsets, LZF run-length payloads.
inline tdfsynth::FramePeaks decodeType1(const std::uint8_t* block, std::size_t size) {
  tdfsynth::FramePeaks frame;
  const std::uint32_t scans = u32(block + 4);
  frame.clear(scans);
  for (std::uint32_t s = 0; s < scans; ++s) {
    // Offsets count from the start of the block, and the next entry ends this scan, so the table
    // has scans + 1 entries. With 3 scans it fills bytes 8 to 23.
    const std::uint32_t begin = u32(block + 8 + 4 * s);
    const std::uint32_t end = u32(block + 12 + 4 * s);
    frame.scanStart[s] = static_cast<std::uint32_t>(frame.peaks.size());
    if (end < begin || end > size) {
      throw std::runtime_error("bad scan offsets");
    }
    // Equal offsets mark an empty scan, which has no payload to decompress.
    if (end > begin) {
      for (const auto& p : fromRunLength(lzfWords(block + begin, end - begin))) {
        frame.peaks.push_back(p);
      }
    }
  }
  // The closing entry lets the last scan end like the others: scan s covers scanStart[s] up to
  // scanStart[s + 1].
  frame.scanStart[scans] = static_cast<std::uint32_t>(frame.peaks.size());
  return frame;
}

/// A type 2 block: size, numScans, zstd of byte planes (scan index, then delta pairs).
inline tdfsynth::FramePeaks decodeType2(const std::uint8_t* block, std::size_t size) {
  tdfsynth::FramePeaks frame;
  const std::uint32_t total = u32(block);
  const std::uint32_t scans = u32(block + 4);
  frame.clear(scans);
  // Header only: a frame without peaks has no zstd part.
  if (total == 8) {
    return frame;
  }
  if (total > size) {
    throw std::runtime_error("block size beyond the data");
  }
  const auto words = fromPlanes(zstdDecompress(block + 8, total - 8));
  std::vector<std::uint32_t> starts(scans + 1);
  std::uint32_t sum = 0;
  for (std::uint32_t k = 0; k < scans; ++k) {
    // Word 0 is the start of scan 0, and each later word is the length of the scan before it. For
    // 3 scans, the words 3, 4, 2 give the starts 3, 7 and 9.
    sum += words[k];
    starts[k] = sum;
  }
  // The index does not hold the length of the last scan; it runs to the end of the words.
  starts[scans] = static_cast<std::uint32_t>(words.size());
  for (std::uint32_t s = 0; s < scans; ++s) {
    frame.scanStart[s] = static_cast<std::uint32_t>(frame.peaks.size());
    // Deltas start afresh in each scan and are one higher than the index they lead to: deltas 5
    // and 3 give indices 4 and 7.
    std::uint32_t accumulated = 0;
    for (std::uint32_t w = starts[s]; w + 2 <= starts[s + 1]; w += 2) {
      // Added before the intensity is tested, since a dropped zero pair still moves the position
      // of the pairs after it.
      accumulated += words[w];
      if (words[w + 1] != 0) {
        frame.peaks.push_back({accumulated - 1, words[w + 1]});
      }
    }
  }
  frame.scanStart[scans] = static_cast<std::uint32_t>(frame.peaks.size());
  return frame;
}

// Vectors stay empty for parts that the block does not have.
struct Spectrum {
  std::vector<double> mz;
  std::vector<float> intensity;
  std::vector<float> width;
  std::vector<std::uint32_t> profile;
};

/// A type 3 block: size T, line size L, zstd line part, zstd profile part.
inline Spectrum decodeType3(const std::uint8_t* block, std::size_t numPeaks, bool widths) {
  Spectrum s;
  const std::uint32_t total = u32(block);
  const std::uint32_t line = u32(block + 4);
  if (line > 0) {
    const Bytes raw = zstdDecompress(block + 8, line);
    // The block does not give the peak count, so the caller supplies it, and a wrong count or
    // widths flag shows up as a size mismatch.
    const std::size_t expected = numPeaks * (widths ? 16 : 12);
    if (raw.size() != expected) {
      throw std::runtime_error("line part of unexpected size");
    }
    s.mz.resize(numPeaks);
    s.intensity.resize(numPeaks);
    // The values lie in one array after another, not peak by peak. For 30 peaks, masses take bytes
    // 0 to 239, intensities 240 to 359 and widths 360 to 479.
    std::memcpy(s.mz.data(), raw.data(), numPeaks * 8);
    std::memcpy(s.intensity.data(), raw.data() + numPeaks * 8, numPeaks * 4);
    if (widths) {
      s.width.resize(numPeaks);
      std::memcpy(s.width.data(), raw.data() + numPeaks * 12, numPeaks * 4);
    }
  }
  // Whatever follows the header and the line part is the profile; a total of exactly 8 + line
  // means there is none.
  if (total > 8 + line) {
    s.profile = fromPlanes(zstdDecompress(block + 8 + line, total - 8 - line));
  }
  return s;
}

/// One row of MzCalibration and the inverse of its model, written from the format's formulas:
/// t = c0 + sqrt(1e12 / c1) x + c2 x^2 + c3 x^3, x = sqrt(m + dm), raw = index * timebase + delay,
/// c1 * G, c2 / G, c3 / G with G = 1 + ((T1ref - T1) dC1 + (T2ref - T2) dC2) / 1e6.
struct MzRow {
  // c[4] is the mass offset dm of the formula, the others are its coefficients.
  double timebase = 0, delay = 0, t1 = 0, t2 = 0, dc1 = 0, dc2 = 0, c[5] = {0, 0, 0, 0, 0};

  double indexToMz(double index, double frameT1, double frameT2) const {
    // Equal temperatures give a factor of exactly 1. A difference of 1 with a dC1 of 50 gives
    // 1.00005.
    const double g = 1.0 + ((t1 - frameT1) * dc1 + (t2 - frameT2) * dc2) / 1.0e6;
    return indexToMzWithFactor(index, g);
  }
  double indexToMzWithFactor(double index, double g) const {
    const double raw = index * timebase + delay;
    const double b = std::sqrt(1.0e12 / (c[1] * g));
    const double a2 = c[2] / g;
    const double a3 = c[3] / g;
    auto t = [&](double x) { return c[0] + b * x + a2 * x * x + a3 * x * x * x; };
    // Solved by bisection over x, the square root of the shifted mass, so results reach up to
    // about 1e6. This needs t to rise with x over the interval. 200 halvings are more than a
    // double can resolve.
    double lo = 0.0;
    double hi = 1000.0;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      (t(mid) < raw ? lo : hi) = mid;
    }
    const double x = 0.5 * (lo + hi);
    return x * x - c[4];
  }
};

// The statement must select timebase, delay, T1, T2, dC1, dC2 and c0 to c4 in this order; only the
// first row is read.
inline MzRow readMzRow(CppSQLite3DB& db, const std::string& sql) {
  CppSQLite3Query q = db.execQuery(sql);
  if (q.eof()) {
    throw std::runtime_error("no m/z calibration row");
  }
  MzRow r;
  r.timebase = q.getFloatField(0);
  r.delay = q.getFloatField(1);
  r.t1 = q.getFloatField(2);
  r.t2 = q.getFloatField(3);
  r.dc1 = q.getFloatField(4);
  r.dc2 = q.getFloatField(5);
  for (int k = 0; k < 5; ++k) {
    r.c[k] = q.getFloatField(6 + k);
  }
  return r;
}

/// A TimsCalibration row of model 2 and its scan -> 1/K0 formula.
struct MobilityRow {
  double ndelay = 0, ncycles = 0, vstart = 0, vend = 0, transit = 0, c0 = 0, c1 = 0, vmin = 0, vmax = 0;

  double oneOverK0(double scan) const {
    const double m = -ncycles;
    // The voltage is a straight line in scan - transit: it equals vstart at ndelay and vend at
    // ndelay + ncycles.
    const double slope = (vstart - vend) / m;
    const double intercept = (vend * ndelay - vstart * (ndelay + ncycles)) / m;
    const double v = slope * (scan - transit) + intercept;
    // Turns a ramp with a negative start voltage positive, so that the limits vmin and vmax apply
    // to it.
    const double x = vstart < 0 ? -v : v;
    auto g = [&](double u) { return 1.0 / (c0 + c1 / u); };
    auto dg = [&](double u) { return c1 / ((c0 * u + c1) * (c0 * u + c1)); };
    // Outside vmin to vmax the curve continues along its tangent, so value and slope stay
    // continuous at both limits. dg is the derivative of g, which can also be written u / (c0 u +
    // c1).
    if (x <= vmin) return g(vmin) + dg(vmin) * (x - vmin);
    if (x >= vmax) return g(vmax) + dg(vmax) * (x - vmax);
    return g(x);
  }
};

inline MobilityRow readMobilityRow(CppSQLite3DB& db, const std::string& sql) {
  CppSQLite3Query q = db.execQuery(sql);
  if (q.eof()) {
    throw std::runtime_error("no mobility calibration row");
  }
  MobilityRow r;
  r.ndelay = q.getFloatField(0);
  r.ncycles = q.getFloatField(1);
  r.vstart = q.getFloatField(2);
  r.vend = q.getFloatField(3);
  r.transit = q.getFloatField(4);
  // Column 5 of the selected row is passed over, so the statement needs ten columns although nine
  // are used.
  r.c0 = q.getFloatField(6);
  r.c1 = q.getFloatField(7);
  r.vmin = q.getFloatField(8);
  r.vmax = q.getFloatField(9);
  return r;
}

inline std::string text(CppSQLite3DB& db, const std::string& sql) {
  CppSQLite3Query q = db.execQuery(sql);
  if (q.eof()) {
    throw std::runtime_error("no row for " + sql);
  }
  return q.getStringField(0);
}

// Returns the first column of the first row, and like text it names the statement when there is no
// row.
inline long long integer(CppSQLite3DB& db, const std::string& sql) {
  CppSQLite3Query q = db.execQuery(sql);
  if (q.eof()) {
    throw std::runtime_error("no row for " + sql);
  }
  return q.getInt64Field(0);
}

inline std::vector<std::string> columns(CppSQLite3DB& db, const std::string& table) {
  std::vector<std::string> names;
  for (CppSQLite3Query q = db.execQuery("PRAGMA table_info(" + table + ")"); !q.eof(); q.nextRow()) {
    // Field 1 of a table_info row is the column name. An unknown table gives no rows and so an
    // empty list.
    names.emplace_back(q.getStringField(1));
  }
  return names;
}

/// Decodes the block of frame `id` (TimsId from the Frames table) of a frame store.
inline tdfsynth::FramePeaks decodeFrame(CppSQLite3DB& db, const Bytes& bin, int compression, long long id) {
  CppSQLite3Query q = db.execQuery("SELECT TimsId FROM Frames WHERE Id = " + std::to_string(id));
  // TimsId is the byte offset of the block in the binary file. The id must exist, as the row is
  // read without a test for the end.
  const auto offset = static_cast<std::size_t>(q.getInt64Field(0));
  const std::uint8_t* block = bin.data() + offset;
  const std::size_t rest = bin.size() - offset;
  // The decoders get the bytes left in the file, not the block size, as the limit for their
  // checks. Every compression value other than 1 is read as type 2.
  return compression == 1 ? decodeType1(block, rest) : decodeType2(block, rest);
}

}  // namespace plain
