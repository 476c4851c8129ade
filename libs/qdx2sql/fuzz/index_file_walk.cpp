// Walks arbitrary bytes as the index file of an older-format acquisition.
//
// Every input must end normally or in Qdx2SqlFileFormatError naming the file; only the entry
// types the walk interprets reach the visitor.

#include "qdx_fuzz_support.hpp"

#include "qdx2sql/qdx_file_walks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
    std::size_t entries = 0;
    qarn::io::walkIndexFile(reader, [&](const qarn::io::QdxIndexEntry& e) {
      qdx_fuzz::require(e.entryType == 0x1001 || e.entryType == 0x1002 || e.entryType == 0x2001 ||
                            e.entryType == 0x2002,
                        "only interpreted entry types are handed on");
      ++entries;
    });
    qdx_fuzz::require(entries <= size / 24, "no more entries than containers fit in the file");
  });
  return 0;
}
