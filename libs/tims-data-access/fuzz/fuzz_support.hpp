#pragma once

// Shared by the block fuzz targets: the input becomes the content of a real binary file (the
// readers work on file streams), and any broken expectation aborts the run.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fuzz_support {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken expectation: %s\n", what);
    std::abort();
  }
}

/// One file per process, rewritten for every input.
inline const std::string& scratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/qarn-fuzz-block-XXXXXX";
    const int fd = ::mkstemp(name);
    require(fd >= 0, "scratch file");
    ::close(fd);
    std::atexit([] { std::remove(scratchFile().c_str()); });
    return std::string(name);
  }();
  return path;
}

inline void writeScratch(const std::uint8_t* data, std::size_t size) {
  std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  require(static_cast<bool>(out), "scratch file written");
}

inline std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace fuzz_support
