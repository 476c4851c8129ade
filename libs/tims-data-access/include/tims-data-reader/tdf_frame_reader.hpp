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
  /// offset is a frame without block (no scans). `numScans` is the frame's NumScans (negative:
  /// not known), which the block's scan count must equal. The frame's NumPeaks plays no part:
  /// the format does not define it for these blocks, which may also hold pairs of intensity 0.
  /// The content is bounded by the format's own limits, checked before anything is
  /// decompressed: the 2^30 cap and what the compressed size can hold; a content above what
  /// readers keep is decompressed only after its first word has been seen to start a scan. The
  /// scan index is checked as the format defines it: the first scan starts at the end of the
  /// index or beyond it (words in between are not used), the starts never decrease and stay
  /// within the words. A frame without scans is not decompressed. CorruptFrameDataError for
  /// `frameId`: the block functions' errors, "Compressed frame size too small." (size word
  /// below 8), "Compressed scan size too large." (above 2^30), "The block holds <n> scans, the
  /// Frames row's NumScans is <m>.", "Scan index longer than the frame data.", "Scan index: the
  /// first scan starts at word <w>, inside the <n> index words." and "Scan index decreasing or
  /// beyond the frame data.".
  void fill(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t numScans = -1);

  /// The decompressed frame and the scan's word range [begin, end) in it (0, 0 for a block
  /// without data). Throws std::invalid_argument "Scan number [" scan "] out of range." for
  /// scan >= numScans, which includes every scan of a frame without block.
  const std::vector<std::uint8_t>& get(std::uint32_t scan, std::uint32_t& begin, std::uint32_t& end) const;

  std::uint32_t numScans() const { return numScans_; }
  /// Offset of the loaded frame; -2 when nothing is loaded.
  std::int64_t loadedOffset() const { return loadedOffset_; }

 private:
  void load(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t expectedScans);

  std::string filePath_;
  std::vector<std::uint8_t> compressed_;
  std::vector<std::uint8_t> decompressed_;
  std::vector<std::uint32_t> scanStarts_;
  /// Scratch output of a frame that is looked into before it is decompressed.
  std::vector<std::uint8_t> peekWindow_;
  std::int64_t loadedOffset_ = -2;
  std::uint32_t numScans_ = 0;
  binary::ZStdDeompressionHandler zstd_;
};

}  // namespace qarn::io::tims
