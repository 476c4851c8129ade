#include <tims-data-reader/tdf_frame_reader.hpp>

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <stdexcept>

namespace qarn::io::tims {

TdfFrameReader::TdfFrameReader(std::string binaryFilePath) : filePath_(std::move(binaryFilePath)) {
  // Capacity only: the pages are touched (and become resident) as far as frames fill them, so
  // that the many readers of parallel decoding do not each hold 30 MB of zeros.
  compressed_.reserve(10'000'000);
  decompressed_.reserve(20'000'000);
}

std::uint64_t TdfFrameReader::contentBound(std::int64_t numScans, std::int64_t numPeaks) {
  const std::int64_t largest = binary::kMaxBlockBytes;
  if (numScans < 0 || numPeaks < 0 || numScans > largest || numPeaks > largest) return binary::kMaxBlockBytes;
  return 4 * (static_cast<std::uint64_t>(numScans) + 2 * static_cast<std::uint64_t>(numPeaks));
}

namespace {

[[noreturn]] void peakCountDiffers(std::int64_t frameId, std::uint64_t held, std::int64_t numPeaks) {
  QARN_THROW(CorruptFrameDataError(frameId, "The block holds " + std::to_string(held) +
                                                " peaks, the Frames row's NumPeaks is " + std::to_string(numPeaks) +
                                                "."));
}

}  // namespace

void TdfFrameReader::fill(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t numScans,
                          std::int64_t numPeaks) {
  if (offset == loadedOffset_) return;
  withFilePath(filePath_, [&] { load(in, frameId, offset, numScans, numPeaks); });
}

void TdfFrameReader::load(std::istream& in, std::int64_t frameId, std::int64_t offset, std::int64_t expectedScans,
                          std::int64_t numPeaks) {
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
  // With both counts known the content is exactly the scan index and two words per peak; a
  // recorded size beyond that is refused before anything is decompressed.
  const bool countsKnown = expectedScans >= 0 && numPeaks >= 0;
  // Without scans no peak can be decoded.
  if (countsKnown && numPeaks != 0 && (blockSize == 8 || numScans == 0)) peakCountDiffers(frameId, 0, numPeaks);
  if (blockSize == 8) {
    decompressed_.clear();
  } else {
    const std::uint32_t size = blockSize - 8;
    // The content is n = floor(size / 4) words; up to three trailing bytes after the last word
    // are legal and ignored, so the bound (and with it the decompression) allows them.
    const std::uint64_t exactSize = contentBound(expectedScans, numPeaks);
    const std::uint64_t bound = exactSize < binary::kMaxBlockBytes ? exactSize + kMaxTrailingBytes : exactSize;
    const std::uint64_t content = binary::readZstdFrame(size, frameId, in, compressed_, bound);
    // Counts above 2^30 give a bound at the cap, which no content of theirs can match.
    const bool exact = countsKnown && expectedScans <= binary::kMaxBlockBytes && numPeaks <= binary::kMaxBlockBytes;
    if (countsKnown && (!exact || content < exactSize || content > exactSize + kMaxTrailingBytes)) {
      QARN_THROW(CorruptFrameDataError(
          frameId, "Error decompressing frame data: recorded content size of " + std::to_string(content) +
                       " bytes differs from the 4 (" + std::to_string(expectedScans) + " + 2 * " +
                       std::to_string(numPeaks) + ") bytes of its Frames row's NumScans and NumPeaks."));
    }
    // Content of the exact size holds exactly numPeaks pairs after the index when its first scan
    // starts right after the index, that is when word 0 is numScans. Byte j of word 0 is the
    // content's byte j n: each is compared as soon as it is there, so that a block of the right
    // size but of other content (a run of zeros) is refused early in its decompression.
    std::uint32_t planesChecked = 0;
    const std::uint32_t indexWords = numScans;  // a structured binding cannot be captured (C++20 with clang 14)
    const auto firstScanStart = [&](const std::uint8_t* data, std::size_t produced) {
      const std::size_t words = content / 4;
      for (; planesChecked < 4 && produced > planesChecked * words; ++planesChecked) {
        if (data[planesChecked * words] != ((indexWords >> (8 * planesChecked)) & 0xFFu)) {
          QARN_THROW(CorruptFrameDataError(frameId, "Scan index: the first scan does not start right after the " +
                                                        std::to_string(indexWords) + " index words."));
        }
      }
    };
    binary::decompressZstdFrame(frameId, zstd_, compressed_, size, content, decompressed_,
                                countsKnown && numScans > 0 ? binary::OutputCheck(firstScanStart) : binary::OutputCheck());
    const std::size_t n = decompressed_.size() / 4;
    // The decoder reads scan words through these starts: they must stay inside the n words.
    if (numScans > n) QARN_THROW(CorruptFrameDataError(frameId, "Scan index longer than the frame data."));
    scanStarts_.reserve(std::size_t{numScans} + 1);
    std::uint32_t start = 0;
    for (std::uint32_t k = 0; k < numScans; ++k) {
      const std::uint32_t next = start + binary::planeWord(decompressed_.data(), n, k);
      if (next < start || next > n) {
        scanStarts_.clear();
        QARN_THROW(CorruptFrameDataError(frameId, "Scan index decreasing or beyond the frame data."));
      }
      start = next;
      scanStarts_.push_back(start);
    }
    scanStarts_.push_back(static_cast<std::uint32_t>(n));
    // The scans decode to the pairs from the first scan's start to the end of the data; a first
    // scan starting inside the index (or beyond its end) reads other words than the frame's peaks.
    if (countsKnown) {
      const std::uint64_t pairWords = n - scanStarts_.front();
      if (pairWords != 2 * static_cast<std::uint64_t>(numPeaks)) {
        scanStarts_.clear();
        peakCountDiffers(frameId, pairWords / 2, numPeaks);
      }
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
