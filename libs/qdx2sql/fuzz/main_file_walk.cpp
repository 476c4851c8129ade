// Walks arbitrary bytes as the main file of an older-format acquisition and reads every
// analysis header (with its pool: description, variable descriptions, calibrations), compression
// information and instrument information it meets, as the cache generator's first pass does.
//
// Every input must end normally or in Qdx2SqlFileFormatError naming the file.

#include "qdx_fuzz_support.hpp"

#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/analysis_header_block.hpp"
#include "qdx2sql/qdxlib/compression_info_block.hpp"
#include "qdx2sql/qdxlib/instrument_info_block.hpp"

namespace QDX = QARN::io::QDX;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
    qarn::io::walkMainFile(reader, [&](const QDX::ResourceHeader& header, qarn::io::QDXBlockedReader& r) {
      const std::uint64_t end = r.currentPos() + r.currentBlockSize();
      switch (header.type) {
        case QDX::ResourceType::kAnalysisHeader: {
          QDX::AnalysisHeaderBlock block;
          block.Read(r);
          qdx_fuzz::require(block.text.size() <= block.header.size, "the text lies in the block");
          break;
        }
        case QDX::ResourceType::kCompressionInfo: {
          QDX::CompressionInfoBlock block;
          block.Read(r);
          qdx_fuzz::require(block.entries.size() == block.entryCount, "every entry is read");
          break;
        }
        case QDX::ResourceType::kInstrumentInfo: {
          QDX::InstrumentInfoBlock block;
          block.Read(r);
          break;
        }
        default:
          break;
      }
      qdx_fuzz::require(end <= r.fileSize(), "blocks lie in the file");
      return true;
    });
  });
  return 0;
}
