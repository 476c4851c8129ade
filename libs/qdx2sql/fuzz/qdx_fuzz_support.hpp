#pragma once

// Shared by the fuzz targets of the older-format readers: the input is served as the content of
// one file through the readers' file-system seam, any broken expectation aborts the run, and a
// format error must name that file.

#include "qdx2sql/qdx_blocked_reader.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace qdx_fuzz {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken expectation: %s\n", what);
    std::abort();
  }
}

/// The input served as the one file "fuzz-input.qdx" (no disk access per input).
class MemoryFileSystem : public qarn::io::QdxFileSystem {
 public:
  MemoryFileSystem(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}
  boost::filesystem::file_status status(const boost::filesystem::path&) const override {
    return boost::filesystem::file_status(boost::filesystem::regular_file);
  }
  std::unique_ptr<std::istream> openForReading(const boost::filesystem::path&) const override {
    return std::make_unique<std::istringstream>(bytes_, std::ios::binary);
  }

 private:
  std::string bytes_;
};

inline const char* const kInputName = "fuzz-input.qdx";

/// Runs `walk` on a reader over the input; it must end normally or with a format error that
/// names the input.
template <class Walk>
void runOnFile(const std::uint8_t* data, std::size_t size, Walk&& walk) {
  const MemoryFileSystem files(data, size);
  qarn::io::QDXBlockedReader reader(kInputName, files);
  try {
    walk(reader);
  } catch (const qarn::io::Qdx2SqlFileFormatError& e) {
    const std::string* file = qarn::io::tims::attachedFilePath(e);
    require(file != nullptr && *file == kInputName, "format errors name the file");
  }
}

}  // namespace qdx_fuzz
