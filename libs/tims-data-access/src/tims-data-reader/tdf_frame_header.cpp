/*
 * Reads the header of a scan-compressed frame block, one reserved word, the scan count and a table
 * of scan offsets, and answers where a scan's bytes lie. The stream must already stand at the
 * block's start, as offset is only recorded, not sought.
 */
#include <tims-data-reader/tdf_frame_header.hpp>

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::io::tims {

void TdfFrameHeader::initFromStream(std::int64_t frameId, std::int64_t offset, std::istream& in) {
  loaded_ = false;
  std::uint8_t head[8];
  if (!binary::readExactly(in, head, sizeof head)) {
    QARN_THROW(CorruptFrameDataError(frameId, "Error reading 8-byte binary header."));
  }
  reserved_ = binary::littleEndianWord(head);
  const std::uint32_t numScans = binary::littleEndianWord(head + 4);
  if (numScans > kMaxScans) QARN_THROW(CorruptFrameDataError(frameId, "Maximum number of scans exceeded."));
  // One entry more than there are scans, so that the last scan also has an end.
  scanOffsets_.resize(std::size_t{numScans} + 1);
  if (!binary::readExactly(in, scanOffsets_.data(), scanOffsets_.size() * sizeof(std::uint32_t))) {
    scanOffsets_.clear();
    QARN_THROW(CorruptFrameDataError(frameId, "Error reading binary scan offsets."));
  }
  // Scan lengths are differences of neighbouring offsets and scan bytes are located inside the
  // cached range by them: a decreasing offset would read outside the range.
  for (std::size_t k = 1; k < scanOffsets_.size(); ++k) {
    if (scanOffsets_[k] < scanOffsets_[k - 1]) {
      scanOffsets_.clear();
      QARN_THROW(CorruptFrameDataError(frameId, "Scan offsets not in ascending order."));
    }
  }
  frameId_ = frameId;
  offset_ = offset;
  loaded_ = true;
}

// Offsets count from the block's start. With offsets {20, 20, 56}, scan 0 is empty, scan 1 is 36
// bytes at offset_ + 20, and scan 2 is refused because 2 + 1 >= 3. An empty table refuses every
// scan.
std::pair<std::uint64_t, std::uint32_t> TdfFrameHeader::getScanStartOffset(std::uint32_t scan) const {
  if (std::size_t{scan} + 1 >= scanOffsets_.size()) QARN_THROW(std::invalid_argument("Scan number out of range."));
  return {static_cast<std::uint64_t>(offset_) + scanOffsets_[scan], scanOffsets_[scan + 1] - scanOffsets_[scan]};
}

}  // namespace qarn::io::tims
