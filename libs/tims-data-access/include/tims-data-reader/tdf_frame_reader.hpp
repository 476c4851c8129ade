#pragma once

#include <tims-data-reader/zstd_decompression_handler.hpp>

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace qarn::io::tims {

/// One frame-wise compressed frame, read and decompressed once and then indexed by scan. The
/// decompressed content is n = size / 4 words in four byte planes; words 0 ... numScans-1 are the
/// scan index (scan k starts at word 0 + ... + word k and ends where scan k+1 starts; the last
/// scan ends at word n). Every exception that leaves it carries the binary file's path
/// (FilePathInfo); after a failure nothing is loaded and the next fill reads again.
class TdfFrameReader {
 public:
  /// `binaryFilePath` names the file in errors. Buffers start with a capacity of 10,000,000
  /// (compressed) and 20,000,000 (decompressed) bytes, of which only what frames use is ever
  /// written, and keep their capacity from frame to frame.
  explicit TdfFrameReader(std::string binaryFilePath);

  /// Loads the frame whose block starts at `offset` unless it is the loaded one; a negative
  /// offset is a frame without block (no scans). `numScans` and `numPeaks` are the frame's
  /// NumScans and NumPeaks (negative: not known): the block must hold exactly numScans scans, and
  /// its content may not exceed contentBound(numScans, numPeaks) + kMaxTrailingBytes, both checked before anything is
  /// decompressed; with both counts known, the scans must decode to exactly numPeaks (delta,
  /// intensity) pairs, from the first scan's start to the end of the data (a block without data
  /// to none). CorruptFrameDataError for `frameId`: the block functions' errors,
  /// "Compressed frame size too small." (size word below 8), "Compressed scan size too large."
  /// (above 2^30), "The block holds <n> scans, the Frames row's NumScans is <m>.", "The block
  /// holds <p> peaks, the Frames row's NumPeaks is <m>.", and for a scan index longer than the
  /// data or whose starts decrease or pass the end of the data.
  void fill(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t numScans = -1,
            std::int64_t numPeaks = -1);

  /// The most content bytes a frame of `numScans` scans and `numPeaks` peaks may decompress to:
  /// its scan index and two words per peak, 4 (numScans + 2 numPeaks) bytes (possibly above the
  /// 2^30 cap, which then refuses every block of the frame). 2^30 when a count is unknown
  /// (negative) or above 2^30.
  static std::uint64_t contentBound(std::int64_t numScans, std::int64_t numPeaks);

  /// Bytes after the last whole word of the content that a block may carry (the content is
  /// floor(size / 4) words; the rest is ignored): a block may record up to contentBound + 3 bytes.
  static constexpr std::uint64_t kMaxTrailingBytes = 3;

  /// The decompressed frame and the scan's word range [begin, end) in it (0, 0 for a block
  /// without data). Throws std::invalid_argument "Scan number [" scan "] out of range." for
  /// scan >= numScans, which includes every scan of a frame without block.
  const std::vector<std::uint8_t>& get(std::uint32_t scan, std::uint32_t& begin, std::uint32_t& end) const;

  std::uint32_t numScans() const { return numScans_; }
  /// Offset of the loaded frame; -2 when nothing is loaded.
  std::int64_t loadedOffset() const { return loadedOffset_; }

 private:
  void load(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t expectedScans,
            std::int64_t numPeaks);

  std::string filePath_;
  std::vector<std::uint8_t> compressed_;
  std::vector<std::uint8_t> decompressed_;
  std::vector<std::uint32_t> scanStarts_;
  std::int64_t loadedOffset_ = -2;
  std::uint32_t numScans_ = 0;
  binary::ZStdDeompressionHandler zstd_;
};

}  // namespace qarn::io::tims
