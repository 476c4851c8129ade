#pragma once

// Shared by the fuzz targets of the older-format readers: the input becomes the content of a
// real file (the readers work on file streams), any broken expectation aborts the run, and a
// format error must name that file.

#include "qdx2sql/qdx_blocked_reader.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace qdx_fuzz {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken expectation: %s\n", what);
    std::abort();
  }
}

/// One file per process, rewritten for every input.
inline const std::string& scratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/qarn-fuzz-qdx-XXXXXX";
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

/// Runs `walk` on a reader over the input; it must end normally or with a format error that
/// names the scratch file.
template <class Walk>
void runOnFile(const std::uint8_t* data, std::size_t size, Walk&& walk) {
  writeScratch(data, size);
  qarn::io::QDXBlockedReader reader(scratchFile());
  try {
    walk(reader);
  } catch (const qarn::io::Qdx2SqlFileFormatError& e) {
    const std::string* file = qarn::io::tims::attachedFilePath(e);
    require(file != nullptr && *file == scratchFile(), "format errors name the file");
  }
}

}  // namespace qdx_fuzz
