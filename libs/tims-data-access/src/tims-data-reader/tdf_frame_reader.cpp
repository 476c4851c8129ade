#include <tims-data-reader/tdf_frame_reader.hpp>

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qarn::io::tims {

TdfFrameReader::TdfFrameReader(std::string binaryFilePath) : filePath_(std::move(binaryFilePath)) {
  // Capacity only: the pages are touched (and become resident) as far as frames fill them, so
  // that the many readers of parallel decoding do not each hold 30 MB of zeros.
  compressed_.reserve(10'000'000);
  decompressed_.reserve(20'000'000);
}

namespace {

/// Word 0 of the scan index is where the first scan starts, counted from word 0: at the end of
/// the index or beyond it (the words in between are not used), and within the n words.
void checkFirstScanStart(std::int64_t frameId, std::uint32_t first, std::uint32_t numScans, std::uint64_t n) {
  if (first < numScans) {
    QARN_THROW(CorruptFrameDataError(frameId, "Scan index: the first scan starts at word " + std::to_string(first) +
                                                  ", inside the " + std::to_string(numScans) + " index words."));
  }
  if (first > n) QARN_THROW(CorruptFrameDataError(frameId, "Scan index decreasing or beyond the frame data."));
}

}  // namespace

void TdfFrameReader::fill(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t numScans) {
  if (offset == loadedOffset_) return;
  withFilePath(filePath_, [&] { load(in, frameId, offset, numScans); });
}

void TdfFrameReader::load(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t expectedScans) {
  loadedOffset_ = -2;
  numScans_ = 0;
  scanStarts_.clear();
  if (offset < 0) {
    loadedOffset_ = offset;
    return;
  }
  const auto [blockSize, numScans] = binary::readBlockHeader<2>(in, offset, frameId);
  if (blockSize < 8) QARN_THROW(CorruptFrameDataError(frameId, "Compressed frame size too small."));
  if (blockSize > binary::kMaxBlockBytes) QARN_THROW(CorruptFrameDataError(frameId, "Compressed scan size too large."));
  if (expectedScans >= 0 && numScans != static_cast<std::uint64_t>(expectedScans)) {
    QARN_THROW(CorruptFrameDataError(frameId, "The block holds " + std::to_string(numScans) +
                                                  " scans, the Frames row's NumScans is " +
                                                  std::to_string(expectedScans) + "."));
  }
  decompressed_.clear();
  if (blockSize > 8) {
    const std::uint32_t size = blockSize - 8;
    // The zstd frame must record a content size within the 2^30 cap and within what its
    // compressed size can hold; both are checked before anything is decompressed.
    const std::uint64_t content = binary::readZstdFrame(size, frameId, in, compressed_);
    // A frame without scans has no word that anything reads.
    if (numScans > 0) {
      // n = floor(size / 4) words: up to three bytes after the last word are ignored.
      const std::uint64_t n = content / 4;
      // The decoder reads scan words through the starts: they must stay inside the n words.
      if (numScans > n) QARN_THROW(CorruptFrameDataError(frameId, "Scan index longer than the frame data."));
      if (content > binary::kKeptBufferBytes) {
        // Memory beyond what readers keep is spent only on a content whose first word can start
        // its first scan: byte j of word 0 is byte j n of the content, so the first three
        // quarters are decompressed (and not kept) to see it.
        const std::array<std::uint64_t, 4> positions = {0, n, 2 * n, 3 * n};
        std::array<std::uint8_t, 4> bytes{};
        binary::peekZstdFrame(frameId, zstd_, compressed_, size, positions, bytes, peekWindow_);
        checkFirstScanStart(frameId, binary::littleEndianWord(bytes.data()), numScans, n);
      }
      binary::decompressZstdFrame(frameId, zstd_, compressed_, size, content, decompressed_);
      // Scan k starts at word 0 + ... + word k; the starts never decrease (no 32-bit wrap) and
      // stay within the words; the last scan ends at word n.
      const std::uint8_t* planes = decompressed_.data();
      checkFirstScanStart(frameId, binary::planeWord(planes, n, 0), numScans, n);
      scanStarts_.reserve(std::size_t{numScans} + 1);
      std::uint32_t start = 0;
      for (std::uint32_t k = 0; k < numScans; ++k) {
        const std::uint32_t next = start + binary::planeWord(planes, n, k);
        if (next < start || next > n) {
          scanStarts_.clear();
          QARN_THROW(CorruptFrameDataError(frameId, "Scan index decreasing or beyond the frame data."));
        }
        start = next;
        scanStarts_.push_back(start);
      }
      scanStarts_.push_back(static_cast<std::uint32_t>(n));
    }
  }
  numScans_ = numScans;
  loadedOffset_ = offset;
}

const std::vector<std::uint8_t>& TdfFrameReader::get(std::uint32_t scan, std::uint32_t& begin,
                                                     std::uint32_t& end) const {
  if (scan >= numScans_) {
    QARN_THROW(std::invalid_argument("Scan number [" + std::to_string(scan) + "] out of range."));
  }
  if (scanStarts_.empty()) {
    begin = end = 0;
  } else {
    begin = scanStarts_[scan];
    end = scanStarts_[scan + 1];
  }
  return decompressed_;
}

}  // namespace qarn::io::tims
