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
  return std::min<std::uint64_t>(binary::kMaxBlockBytes,
                                 4 * (3 * static_cast<std::uint64_t>(numScans) + 4 * static_cast<std::uint64_t>(numPeaks)));
}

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
  if (blockSize == 8) {
    decompressed_.clear();
  } else {
    binary::readAndDecompress(blockSize - 8, frameId, in, zstd_, compressed_, decompressed_,
                              contentBound(expectedScans, numPeaks));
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
