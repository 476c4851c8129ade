#pragma once

// Seed generators of the codec and spectrum block fuzz targets: arrays made by the codecs' own
// encoders and blocks built around them, written as files into the folder given as the only
// argument.

#include <qdx2sql/i_compressor.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace qdx_seeds {

using Bytes = std::vector<std::uint8_t>;

inline void write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Arrays of the shapes spectra take: empty, one value, a worked example, a noisy peak train with
/// flat stretches, long zero runs, extreme steps.
inline std::vector<std::vector<std::int32_t>> sampleArrays() {
  std::mt19937 rng(7);
  std::vector<std::int32_t> peaks(3000, 0);
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    if (i % 97 < 9) peaks[i] = static_cast<std::int32_t>(rng() % 5000 + (i % 97) * 300);
  }
  return {{}, {7}, {100, 103, 95}, peaks, std::vector<std::int32_t>(500, 0),
          {0, -2147483647 - 1, 2147483647, 0, -1, 2031, -2032, 16, 48}};
}

template <class T>
Bytes compress(qarn::compression::ICompressor& codec, const std::vector<T>& values) {
  const T none{};
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  codec.Compress(values.empty() ? &none : values.data(), static_cast<std::uint32_t>(values.size()), data, length);
  return Bytes(data, data + length);
}

inline int usage(int argc, char** argv) {
  if (argc == 2) return 0;
  std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seedgen");
  return 2;
}

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

/// A scan block around `data`.
inline Bytes scanBlock(std::uint8_t rawType, std::uint8_t compressedType, std::uint32_t count, const Bytes& data) {
  Bytes b(44, 0);
  put32(b, 0, static_cast<std::uint32_t>(44 + data.size()));
  b[4] = 0x01;
  b[5] = 0x10;
  b[6] = 0xA0;
  b[7] = 0xBF;
  b[20] = rawType;
  b[22] = compressedType;
  put32(b, 24, count);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

template <class T>
Bytes bytesOf(const std::vector<T>& values) {
  Bytes b(values.size() * sizeof(T));
  if (!b.empty()) std::memcpy(b.data(), values.data(), b.size());
  return b;
}

}  // namespace qdx_seeds
