#pragma once

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/file_path_info.hpp>
#include <tims-data-reader/tdf_frame_header.hpp>

#include <qarn/diag/throw.hpp>

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::io::tims {

/// The bytes of one scan or one contiguous scan range of one scan-wise compressed frame, read
/// with one seek and one read, and the frame's header, read once per frame. Invariant: when
/// first scan < end scan, the buffer holds exactly the bytes of scans first ... end-1 of the frame
/// at the frame key. Every exception that leaves it carries the binary file's path (FilePathInfo);
/// after a failure nothing is cached and the cache can be used again.
class TdfReaderCache {
 public:
  /// Largest payload of one scan (0x10000 bytes) and of one scan range (2^30 bytes).
  static constexpr std::uint64_t kMaxScanBytes = 65536;
  static constexpr std::uint64_t kMaxScanRangeBytes = binary::kMaxBlockBytes;

  /// `binaryFilePath` names the file in errors; the buffer starts with 10,000,000 bytes.
  explicit TdfReaderCache(std::string binaryFilePath);

  /// True when the scan of the frame whose block starts at `frameKey` (its TimsId) is cached.
  bool contains(std::int64_t frameKey, std::uint32_t scan) const {
    return frameKey == frameKey_ && firstScan_ <= scan && scan < endScan_;
  }

  /// The scan's bytes in the buffer, or (nullptr, 0) for an empty scan of the loaded header.
  /// Valid until the next fill. Throws std::invalid_argument for a scan outside the header and
  /// std::logic_error for a non-empty scan that is not cached.
  std::pair<const std::uint8_t*, std::uint32_t> get(std::uint32_t scan) const;

  /// Loads the header of the frame at `offset` unless it is the loaded one. A negative offset
  /// (no block) fails with the seek message.
  void ensureFrameHeaderLoaded(std::istream& in, std::int64_t frameId, std::int64_t offset);

  /// Caches scans [scanBegin, scanEnd) of the frame at `offset`. `sizeCheck(uint64 size)` throws
  /// when the range is too large for the caller; `seekFailed()` and `readFailed()` throw the
  /// caller's errors. Throws std::invalid_argument "scan_end must be >= scan_begin." for
  /// scanEnd < scanBegin and "Scan number out of range." for scans beyond the header. A range of
  /// empty scans reads nothing and leaves the cache empty.
  template <class SizeCheck, class SeekFailed, class ReadFailed>
  void fill(std::istream& in, std::int64_t frameId, std::int64_t offset, std::uint32_t scanBegin,
            std::uint32_t scanEnd, SizeCheck&& sizeCheck, SeekFailed&& seekFailed, ReadFailed&& readFailed) {
    withFilePath(filePath_, [&] {
      if (scanEnd < scanBegin) QARN_THROW(std::invalid_argument("scan_end must be >= scan_begin."));
      endScan_ = firstScan_;
      loadHeader(in, frameId, offset);
      if (scanBegin == scanEnd) return;
      const std::uint64_t rangeStart = header_.getScanStartOffset(scanBegin).first;
      const auto last = header_.getScanStartOffset(scanEnd - 1);
      const std::uint64_t size = last.first + last.second - rangeStart;
      if (size == 0) return;
      sizeCheck(size);
      if (!binary::seekTo(in, static_cast<std::int64_t>(rangeStart))) {
        seekFailed();
        return;
      }
      // Grows beyond its capacity only as the bytes arrive: offsets past the end of the file
      // end in the read error without a buffer of their size. A buffer grown far beyond this
      // range is given back first.
      binary::fitCapacity(buffer_, static_cast<std::size_t>(size));
      if (!binary::readGrowing(in, buffer_, size)) {
        readFailed();
        return;
      }
      frameKey_ = offset;
      rangeStart_ = rangeStart;
      firstScan_ = scanBegin;
      endScan_ = scanEnd;
    });
  }

  /// One scan, with the single-scan limits and errors: CorruptScanDataError for (frameId, scan)
  /// "Compressed scan size too large." above 65,536 bytes, "Error seeking to scan data.",
  /// "Error reading scan data.". Scan 4,294,967,295 fails as a range whose end precedes its begin.
  void fillScan(std::istream& in, std::int64_t frameId, std::int64_t offset, std::uint32_t scan);

  /// A scan range, with the range limits and errors: CorruptFrameDataError for frameId
  /// "Compressed scan-range size too large." above 2^30 bytes, "Error seeking to scan-range
  /// data.", "Error reading scan-range data.".
  void fillScanRange(std::istream& in, std::int64_t frameId, std::int64_t offset, std::uint32_t scanBegin,
                     std::uint32_t scanEnd);

  const TdfFrameHeader& header() const { return header_; }
  const std::string& filePath() const { return filePath_; }

 private:
  void loadHeader(std::istream& in, std::int64_t frameId, std::int64_t offset);

  std::string filePath_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t frameKey_ = -1;
  std::uint32_t firstScan_ = 0;
  std::uint32_t endScan_ = 0;
  std::uint64_t rangeStart_ = 0;
  TdfFrameHeader header_;
};

}  // namespace qarn::io::tims
