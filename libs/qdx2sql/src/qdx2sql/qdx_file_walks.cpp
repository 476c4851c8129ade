/*
 * Runs the block loops for the main, index and extra files on top of QDXBlockedReader. Each loop
 * asks currentBlock for the next block, handles it and then calls advance, until a size of 0 comes
 * back. The index and extra walks have two phases: blocks are checked by type until a start marker
 * appears, and the blocks after it are taken as entries. Whole loops run inside guarded, so an
 * exception from a visitor ends the walk and carries the file path.
 */
#include "qdx2sql/qdx_file_walks.hpp"

#include "qdx2sql/hex_text.hpp"
#include "qdx2sql/le_bytes.hpp"

#include <qarn/logging/logger_stream.hpp>

#include <array>

namespace qarn::io {

using logging::Level;
using logging::LoggerStream;
using QARN::io::QDX::loadLE;
using QARN::io::QDX::ResourceHeader;
namespace ResourceType = QARN::io::QDX::ResourceType;

namespace {

logging::Logger& walkLogger() {
  static logging::Logger logger = logging::Logger::getLogger("qarn.io.qdx2sql.CacheGenerator");
  return logger;
}

void warnUnexpectedBlock(std::uint16_t type) {
  LoggerStream(walkLogger(), Level::WARN) << "Skipping unexpected data in RESOURCE_HEADER with: "
                                          << "Type = 0x" << hexText(type);
}

// Expects the stream at the entry's data. The fields sit at bytes 0, 12 and 16, the last one
// ending at byte 24; the bytes between them are not used.
QdxIndexEntry readIndexEntry(QDXBlockedReader& reader) {
  std::array<std::uint8_t, QdxIndexEntry::kBytes> bytes{};
  reader.read(bytes.data(), bytes.size());
  QdxIndexEntry entry;
  entry.entryType = loadLE<std::uint16_t>(bytes.data());
  entry.entryIndexNo = loadLE<std::uint32_t>(bytes.data() + 12);
  entry.offset = loadLE<std::uint64_t>(bytes.data() + 16);
  // Taken from the walk position, not the stream, which has already moved past the container's
  // prefix and the entry.
  entry.position = reader.currentPos();
  return entry;
}

}  // namespace

void walkMainFile(QDXBlockedReader& reader,
                  const std::function<bool(const ResourceHeader&, QDXBlockedReader&)>& visit) {
  reader.guarded([&] {
    while (reader.currentBlock() != 0) {
      // For a container the stream is already at the wrapped data, so this decodes the header
      // found there and not the container's own.
      const ResourceHeader header = ResourceHeader::read(reader);
      reader.skip(-static_cast<std::int64_t>(ResourceHeader::kBytes));
      const bool goOn = visit(header, reader);
      // Done before the result is tested, so that a visitor returning false still leaves the walk
      // behind its block and a later walk does not see it twice.
      reader.advance();
      if (!goOn) break;
    }
  });
}

void walkIndexFile(QDXBlockedReader& reader, const std::function<void(const QdxIndexEntry&)>& visit) {
  reader.guarded([&] {
    bool inEntries = false;
    for (std::uint64_t size = reader.currentBlock(); size != 0; size = reader.currentBlock()) {
      if (!inEntries) {
        const ResourceHeader header = ResourceHeader::read(reader);
        LoggerStream(walkLogger(), Level::TRACE) << "IDX resource type = 0x" << hexText(header.type);
        if (header.type == ResourceType::kIndexEntriesStart) {
          // Only the flag changes here: the marker block itself is not an entry, and reading
          // entries starts with the next block.
          inEntries = true;
        } else if (header.type != ResourceType::kSkipped4001 && header.type != ResourceType::kIndexSkipped7001) {
          warnUnexpectedBlock(header.type);
        }
      } else {
        // A container stored with 48 bytes reports 24 and matches. Another size is only logged:
        // the entry is still read as 24 bytes, and advance uses the block's stored size.
        if (size != QdxIndexEntry::kBytes) {
          LoggerStream(walkLogger(), Level::WARN) << "IDX: contained data size non-zero, expected zero.";
        }
        const QdxIndexEntry entry = readIndexEntry(reader);
        LoggerStream(walkLogger(), Level::TRACE) << "IDX: entry type = 0x" << hexText(entry.entryType);
        switch (entry.entryType) {
          case ResourceType::kScanSpectrum:
          case ResourceType::kLineSpectrum:
          case ResourceType::kSegmentCondition:
          case ResourceType::kSpectrumCondition:
            // The visitor may move the stream freely, since the next currentBlock seeks to the
            // walk position again.
            visit(entry);
            break;
          case ResourceType::kInstrumentInfo:
          case ResourceType::kIgnoredIndexEntry2003:
          case ResourceType::kAnalysisHeader:
          case ResourceType::kIgnoredIndexEntry4004:
            break;
          default:
            LoggerStream(walkLogger(), Level::WARN)
                << "Skipping unexpected data in FILE_CONTAINER_INDEX_ENTRY with: " << "Type = 0x"
                << hexText(entry.entryType) << ", EntryIndexNo = 0x" << hexText(entry.entryIndexNo);
        }
      }
      reader.advance();
    }
  });
}

void walkExtraFile(QDXBlockedReader& reader,
                   const std::function<void(QDXBlockedReader&, std::uint64_t entryEnd)>& visit) {
  reader.guarded([&] {
    bool inEntries = false;
    while (reader.currentBlock() != 0) {
      if (!inEntries) {
        const ResourceHeader header = ResourceHeader::read(reader);
        if (header.type == ResourceType::kQuickInfoEntriesStart) {
          inEntries = true;
        } else if (header.type != ResourceType::kSkipped4001 && header.type != ResourceType::kExtraSkipped7003) {
          warnUnexpectedBlock(header.type);
        }
      } else {
        // The end comes from the container's full stored size, not the reduced one currentBlock
        // returns: a container at 1000 with size 272 ends at 1272, while the stream stands at
        // 1012.
        visit(reader, reader.currentPos() + reader.currentBlockSize());
      }
      reader.advance();
    }
  });
}

}  // namespace qarn::io
