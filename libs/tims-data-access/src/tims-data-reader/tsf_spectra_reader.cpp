/*
 * Reads a spectrum's block, an 8-byte header followed by compressed line data and compressed
 * profile data, and decompresses either part on request. A fill first switches to the block at the
 * given offset, dropping what was held for another one, then decompresses its part once. The
 * getters copy from the decompressed buffers and throw if the matching fill has not succeeded.
 * position_ remembers where the last call left the stream, to save seeks, so nothing else may move
 * the stream between calls for the same block.
 */
#include <tims-data-reader/tsf_spectra_reader.hpp>

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <cstring>

namespace qarn::io::tims {

using calibration::CorruptDataError;

TsfSpectraReader::TsfSpectraReader(bool lineSpectraSupported, bool linePeakWidthsPresent,
                                   bool profileSpectraSupported, std::string binaryFilePath)
    : lineSupported_(lineSpectraSupported),
      lineWidths_(linePeakWidthsPresent),
      profileSupported_(profileSpectraSupported),
      compressed_(10'000'000, 0),
      line_(2'000'000, 0),
      profile_(2'000'000, 0),
      filePath_(std::move(binaryFilePath)) {}

void TsfSpectraReader::switchBlock(std::istream& in, std::int64_t spectrumId, std::int64_t offset) {
  if (offset == loadedOffset_) return;
  // No real block starts at -2, so if the header read throws, the next call reads a header again
  // instead of keeping the old block's sizes.
  loadedOffset_ = -2;
  lineFilled_ = false;
  profileFilled_ = false;
  position_ = Unknown;
  // A negative offset stands for a spectrum without a block: both sizes are 0, so the fills give
  // empty spectra without touching the stream.
  if (offset < 0) {
    loadedOffset_ = offset;
    loadedId_ = spectrumId;
    lineSize_ = 0;
    profileSize_ = 0;
    return;
  }
  const auto [blockSize, lineSize] = binary::readBlockHeader<2>(in, offset, spectrumId);
  position_ = AfterHeader;
  loadedOffset_ = offset;
  loadedId_ = spectrumId;
  lineSize_ = lineSize;
  // With a block size of 108 and a line size of 40, the profile takes 60 bytes.
  profileSize_ = blockSize - 8 - lineSize;  // 32-bit: a too small block wraps to a size that is refused
}

void TsfSpectraReader::readHeader(std::istream& in, std::int64_t spectrumId, std::int64_t offset) {
  withFilePath(filePath_, [&] { switchBlock(in, spectrumId, offset); });
}

void TsfSpectraReader::fillLineSpectrum(std::istream& in, std::int64_t spectrumId, std::int64_t offset) {
  if (!lineSupported_) {
    QARN_THROW(boost::enable_error_info(
                   CorruptFrameDataError(spectrumId, "No line spectra supported in this analysis."))
               << FilePathInfo(filePath_));
  }
  withFilePath(filePath_, [&] { fillLine(in, spectrumId, offset); });
}

void TsfSpectraReader::fillLine(std::istream& in, std::int64_t spectrumId, std::int64_t offset) {
  switchBlock(in, spectrumId, offset);
  if (lineFilled_) return;
  if (lineSize_ > binary::kMaxBlockBytes) QARN_THROW(CorruptFrameDataError(spectrumId, "Compressed spectrum size too large."));
  if (lineSize_ == 0) {
    line_.clear();
  } else {
    // Right after the header the stream already stands at the line data; after a profile read it
    // does not, hence the seek.
    if (position_ != AfterHeader) {
      position_ = Unknown;
      if (!binary::seekTo(in, offset + 8)) binary::throwSeekError(in, spectrumId, "Can't seek to binary header");
    }
    // Unknown until the read completes: a failed read leaves the stream anywhere, and the retry
    // must seek.
    position_ = Unknown;
    binary::readAndDecompress(lineSize_, spectrumId, in, zstd_, compressed_, line_);
    position_ = AfterLine;
  }
  lineFilled_ = true;
}

void TsfSpectraReader::fillProfileSpectrum(std::istream& in, std::int64_t spectrumId, std::int64_t offset) {
  if (!profileSupported_) {
    QARN_THROW(boost::enable_error_info(
                   CorruptFrameDataError(spectrumId, "No profile spectra supported in this analysis."))
               << FilePathInfo(filePath_));
  }
  withFilePath(filePath_, [&] { fillProfile(in, spectrumId, offset); });
}

void TsfSpectraReader::fillProfile(std::istream& in, std::int64_t spectrumId, std::int64_t offset) {
  switchBlock(in, spectrumId, offset);
  if (profileFilled_) return;
  if (profileSize_ > binary::kMaxBlockBytes) {
    QARN_THROW(CorruptFrameDataError(spectrumId, "Compressed spectrum size too large."));
  }
  if (profileSize_ == 0) {
    profile_.clear();
  } else {
    // The stream stands at the profile only after line data was read. Otherwise seek past header
    // and line data, to 1048 for offset 1000 and line size 40.
    if (!(position_ == AfterLine && lineSize_ > 0)) {
      position_ = Unknown;
      if (!binary::seekTo(in, offset + 8 + static_cast<std::int64_t>(lineSize_))) {
        binary::throwSeekError(in, spectrumId, "Can't seek to profile block start");
      }
    }
    // Set before the read: this value lets neither fill skip its seek, so a retry after a failure
    // seeks again.
    position_ = AtProfile;
    binary::readAndDecompress(profileSize_, spectrumId, in, zstd_, compressed_, profile_);
  }
  profileFilled_ = true;
}

void TsfSpectraReader::getLineSpectrum(std::int64_t numPeaks, std::vector<double>& mz,
                                       std::vector<float>& intensities, std::vector<float>* widths) const {
  if (!lineFilled_) QARN_THROW(CorruptDataError("Invalid call to getLineSpectrum(), line spectrum not read"));
  if (widths != nullptr && !lineWidths_) {
    QARN_THROW(CorruptDataError("Invalid call to getLineSpectrum(), peak width are not available"));
  }
  if (numPeaks < 0) {
    QARN_THROW(boost::enable_error_info(CorruptFrameDataError(loadedId_, "Number of line-spectrum peaks unknown."))
               << FilePathInfo(filePath_));
  }
  const std::uint64_t bytesPerPeak = lineWidths_ ? 16 : 12;
  // Dividing avoids the overflow that numPeaks * bytesPerPeak could have. Without widths, 100
  // bytes hold 8 peaks, so 9 are refused.
  if (static_cast<std::uint64_t>(numPeaks) > line_.size() / bytesPerPeak) {
    QARN_THROW(boost::enable_error_info(
                   CorruptFrameDataError(loadedId_, "Line spectrum holds fewer peaks than the spectrum announces."))
               << FilePathInfo(filePath_));
  }
  const auto n = static_cast<std::size_t>(numPeaks);
  mz.resize(n);
  intensities.resize(n);
  if (n == 0) {
    if (widths != nullptr) widths->clear();
    return;
  }
  // The values lie in planes, not peak by peak: for n = 3, mz takes bytes 0 to 23, intensities 24
  // to 35 and widths 36 to 47. These offsets follow from numPeaks, so it must be the exact count.
  std::memcpy(mz.data(), line_.data(), n * sizeof(double));
  std::memcpy(intensities.data(), line_.data() + n * sizeof(double), n * sizeof(float));
  if (widths != nullptr) {
    widths->resize(n);
    std::memcpy(widths->data(), line_.data() + n * (sizeof(double) + sizeof(float)), n * sizeof(float));
  }
}

void TsfSpectraReader::getProfileSpectrum(std::vector<std::uint32_t>& out) const {
  if (!profileFilled_) QARN_THROW(CorruptDataError("Invalid call to getProfileSpectrum(), profile spectrum not read"));
  // Up to 3 trailing bytes are dropped: 10 bytes give 2 values.
  const std::size_t n = profile_.size() / 4;
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = binary::planeWord(profile_.data(), n, i);
}

}  // namespace qarn::io::tims
