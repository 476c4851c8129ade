/*
 * Reads the block in two stages: the 64 fixed bytes are fetched and verified, then the ten texts
 * are read through the offsets found in them.
 */
#include "qdx2sql/qdxlib/analysis_description_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

namespace QARN::io::QDX {

void AnalysisDescriptionBlock::Read(qarn::io::QDXBlockedReader& reader) {
  // Text offsets count from here, so the position must be taken before the first read moves the
  // stream.
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kFixedBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kFixedBytes, reader);
  // The ten offsets fill bytes 8 to 47, right behind the 8-byte header.
  for (std::size_t k = 0; k < kTextCount; ++k) textOffsets[k] = loadLE<std::uint32_t>(fixed.data() + 8 + 4 * k);
  instrumentSourceType = fixed[50];
  instrumentFamily = loadLE<std::uint16_t>(fixed.data() + 52);
  serialNumber = loadLE<float>(fixed.data() + 56);
  instrumentRevision = fixed[60];

  std::array<std::uint64_t, kTextCount> offsets{};
  std::array<std::uint64_t, kTextCount> lengths{};
  // Widened to 64 bits because TextLengths and ReadSequence are given 64-bit arrays.
  for (std::size_t k = 0; k < kTextCount; ++k) offsets[k] = textOffsets[k];
  CQDXUtil::TextLengths(offsets.data(), kTextCount, header.size, lengths.data());
  const std::uint64_t end = start + header.size;
  for (std::size_t k = 0; k < kTextCount; ++k) {
    CQDXUtil::ReadSequence(texts[k], start, offsets[k], lengths[k], reader, end);
  }
}

}  // namespace QARN::io::QDX
