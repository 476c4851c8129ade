#pragma once

// Damage as a disk or a copy leaves it: one page of an SQLite file overwritten with zeros.

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::test_support {

/// The page size from the header of the SQLite file at `path` (bytes 16-17, big-endian; 1 stands
/// for 65536).
inline std::uint32_t sqlitePageSize(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[18] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) throw std::runtime_error("no SQLite header: " + path);
  std::uint32_t const size = (std::uint32_t{header[16]} << 8) | header[17];
  return size == 1 ? 65536u : size;
}

/// The number of whole pages of the file.
inline std::uint64_t sqlitePageCount(std::string const& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<std::uint64_t>(in.tellg()) / sqlitePageSize(path);
}

/// Overwrites bytes [pageSize * k, pageSize * (k + 1)) of the file with zeros (k >= 1: the header
/// page stays, so the file is still taken for a database). Throws unless that page exists.
inline void zeroSqlitePage(std::string const& path, std::uint64_t k) {
  std::uint32_t const size = sqlitePageSize(path);
  if (k < 1 || k >= sqlitePageCount(path)) throw std::runtime_error("no page " + std::to_string(k) + " in " + path);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(size * k));
  std::vector<char> const zeros(size, '\0');
  if (!file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()))) throw std::runtime_error("cannot write " + path);
}

}  // namespace qarn::test_support
