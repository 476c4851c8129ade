// Walks arbitrary bytes as the extra file of an older-format acquisition.
//
// Every input must end normally or in Qdx2SqlFileFormatError naming the file; every entry the
// walk hands on lies inside the file.

#include "qdx_fuzz_support.hpp"

#include "qdx2sql/qdx_file_walks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
    qarn::io::walkExtraFile(reader, [&](qarn::io::QDXBlockedReader& r, std::uint64_t entryEnd) {
      qdx_fuzz::require(r.tell() <= entryEnd && entryEnd <= r.fileSize(), "entries lie in the file");
    });
  });
  return 0;
}
