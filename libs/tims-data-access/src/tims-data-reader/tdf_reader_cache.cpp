/*
 * Keeps the compressed bytes of one contiguous scan range of one frame in memory and hands out
 * pointers into them. The frame's header, loaded on demand and keyed by its file offset, tells
 * where a scan lies. The fill calls bring a range into the buffer, while get only looks up what is
 * there and does not read the file, so a non-empty scan must be filled before it is fetched.
 */
#include <tims-data-reader/tdf_reader_cache.hpp>

#include <tims-data-reader/corrupt_frame_data_error.hpp>

namespace qarn::io::tims {

TdfReaderCache::TdfReaderCache(std::string binaryFilePath)
    : filePath_(std::move(binaryFilePath)), buffer_(10'000'000, 0) {}

std::pair<const std::uint8_t*, std::uint32_t> TdfReaderCache::get(std::uint32_t scan) const {
  const auto [start, length] = header_.getScanStartOffset(scan);
  // An empty scan is answered before the range check, so it needs no prior fill.
  if (length == 0) return {nullptr, 0};
  if (!(header_.offset() == frameKey_ && firstScan_ <= scan && scan < endScan_)) {
    QARN_THROW(std::logic_error("TdfReaderCache::get: scan " + std::to_string(scan) + " is not cached."));
  }
  // start counts from the same origin as rangeStart_: with rangeStart_ 1000 and start 1200, the
  // scan begins at buffer byte 200.
  return {buffer_.data() + (start - rangeStart_), length};
}

void TdfReaderCache::ensureFrameHeaderLoaded(std::istream& in, std::int64_t frameId, std::int64_t offset) {
  withFilePath(filePath_, [&] { loadHeader(in, frameId, offset); });
}

void TdfReaderCache::loadHeader(std::istream& in, std::int64_t frameId, std::int64_t offset) {
  if (header_.isLoadedAt(offset)) return;
  // Cached scans belong to the header: a new header empties the cache.
  endScan_ = firstScan_;
  // Unloaded before the seek, so that a seek that throws does not leave the previous frame's
  // header in use.
  header_.unload();
  if (!binary::seekTo(in, offset)) binary::throwSeekError(in, frameId, "Can't seek to binary header");
  header_.initFromStream(frameId, offset, in);
}

void TdfReaderCache::fillScan(std::istream& in, std::int64_t frameId, std::int64_t offset, std::uint32_t scan) {
  fill(
      in, frameId, offset, scan, scan + 1,
      [&](std::uint64_t size) {
        if (size > kMaxScanBytes) QARN_THROW(CorruptScanDataError(frameId, scan, "Compressed scan size too large."));
      },
      [&] { QARN_THROW(CorruptScanDataError(frameId, scan, "Error seeking to scan data.")); },
      [&] { QARN_THROW(CorruptScanDataError(frameId, scan, "Error reading scan data.")); });
}

void TdfReaderCache::fillScanRange(std::istream& in, std::int64_t frameId, std::int64_t offset,
                                   std::uint32_t scanBegin, std::uint32_t scanEnd) {
  fill(
      in, frameId, offset, scanBegin, scanEnd,
      [&](std::uint64_t size) {
        if (size > kMaxScanRangeBytes) {
          QARN_THROW(CorruptFrameDataError(frameId, "Compressed scan-range size too large."));
        }
      },
      [&] { QARN_THROW(CorruptFrameDataError(frameId, "Error seeking to scan-range data.")); },
      [&] { QARN_THROW(CorruptFrameDataError(frameId, "Error reading scan-range data.")); });
}

}  // namespace qarn::io::tims
