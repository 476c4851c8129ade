#pragma once

// What the seed generators of the calibrator file's fuzz targets share: a seed file is the byte
// that selects the target's way in, then the encoded bytes.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace calibrator_fuzz {

/// Writes `selector` and `bytes` to `path`; whether every byte was written.
inline bool writeSeed(std::string const& path, std::uint8_t selector, std::vector<std::uint8_t> const& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace calibrator_fuzz
