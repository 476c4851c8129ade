#pragma once

// Plain decoders of the three array formats, written for the tests from the format rules alone:
// they share nothing with the generator's encoders or with any reader of the project.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace plain {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t le32(const Bytes& b, std::size_t at) {
  if (at + 4 > b.size()) throw std::out_of_range("le32 beyond the end");
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

/// Bits of a byte range, most significant bit first; bits past the end read as zero.
class BitReader {
 public:
  BitReader(const Bytes& b, std::size_t start) : b_(b), bit_(start * 8) {}
  std::uint32_t take(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) {
      const std::size_t byte = bit_ / 8;
      const int bit = byte < b_.size() ? (b_[byte] >> (7 - bit_ % 8)) & 1 : 0;
      v = (v << 1) | static_cast<std::uint32_t>(bit);
    }
    return v;
  }
  bool exhausted() const { return bit_ >= b_.size() * 8; }

 private:
  const Bytes& b_;
  std::size_t bit_;
};

/// VLC array: marker, count, prefix-coded differences (escape = the value itself), end code.
inline std::vector<std::uint32_t> decodeVlc(const Bytes& a) {
  if (a.size() < 8) throw std::runtime_error("vlc: shorter than its header");
  const std::uint32_t n = le32(a, 4);
  std::vector<std::uint32_t> out;
  if (a.size() == 8) {
    if (n != 0) throw std::runtime_error("vlc: count without data");
    return out;
  }
  BitReader r(a, 8);
  std::uint32_t running = 0;
  while (!r.exhausted() && out.size() <= n) {
    int zeros = 0;
    while (zeros < 8 && r.take(1) == 0) ++zeros;
    if (zeros == 8) {  // 00000000 h
      const std::uint32_t h = r.take(8);
      if (h == 1) break;
      throw std::runtime_error("vlc: code the encoder never writes");
    }
    if (zeros == 7) {  // 00000001: escape
      running = r.take(32);
      out.push_back(running);
      continue;
    }
    static const int widths[] = {4, 5, 6, 7, 8, 9, 10};
    static const std::uint32_t bases[] = {0, 16, 48, 112, 240, 496, 1008};
    const std::uint32_t payload = r.take(widths[zeros]);
    const bool negative = r.take(1) == 1;
    const std::uint32_t m = bases[zeros] + payload;
    running = negative ? running - m : running + m;
    out.push_back(running);
  }
  if (out.size() != n) throw std::runtime_error("vlc: count mismatch");
  return out;
}

/// VLI2 array: magic, count, configuration (skipped by its length), prefix codes of differences
/// and zero runs, end code.
inline std::vector<std::uint32_t> decodeVli2(const Bytes& a) {
  if (a.size() < 8 || le32(a, 0) != 0xEE77) throw std::runtime_error("vli2: bad header");
  const std::uint32_t n = le32(a, 4);
  BitReader r(a, 8);
  const std::uint32_t configuration = r.take(32);
  for (std::uint32_t i = 0; i < configuration; ++i) r.take(8);
  static const int widths[] = {0, 4, 5, 6, 7, 9, 10, 11, 32};
  static const std::uint32_t bases[] = {0, 1, 17, 49, 113, 241, 753, 1777, 0};
  std::vector<std::uint32_t> d;
  while (true) {
    int k = 1;
    while (r.take(1) == 0) {
      if (++k > 16 || r.exhausted()) throw std::runtime_error("vli2: no end code");
    }
    if (k == 16) break;
    if (k == 10) {
      const std::uint32_t run = r.take(32);
      d.insert(d.end(), run, 0u);
      continue;
    }
    if (k > 9) throw std::runtime_error("vli2: unknown prefix");
    const int c = k - 1;
    if (widths[c] == 0) {
      d.push_back(0);
    } else if (widths[c] == 32) {
      d.push_back(r.take(32));
    } else {
      const std::uint32_t t = r.take(widths[c] + 1);
      const std::uint32_t m = bases[c] + (t >> 1);
      d.push_back((t & 1) ? 0u - m : m);
    }
  }
  if (d.size() != n) throw std::runtime_error("vli2: count mismatch");
  std::uint32_t running = 0;
  for (auto& v : d) {
    running += v;
    v = running;
  }
  return d;
}

/// A whole zlib stream inflated.
inline Bytes inflateAll(const Bytes& a) {
  z_stream s{};
  if (inflateInit(&s) != Z_OK) throw std::runtime_error("inflateInit");
  Bytes out;
  unsigned char chunk[65536];
  s.next_in = const_cast<unsigned char*>(a.data());
  s.avail_in = static_cast<uInt>(a.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    s.next_out = chunk;
    s.avail_out = sizeof chunk;
    rc = inflate(&s, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&s);
      throw std::runtime_error("zlib: stream ends early or is damaged");
    }
    out.insert(out.end(), chunk, chunk + (sizeof chunk - s.avail_out));
  }
  inflateEnd(&s);
  return out;
}

}  // namespace plain
