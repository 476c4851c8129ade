#pragma once

#include <tims-data-reader/zstd_decompression_handler.hpp>

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace qarn::io::tims {

/// Reads the two parts of one spectrum block of a spectra store: block size T, line part size L,
/// then a zstd frame of the line spectrum (N float64 m/z, N float32 intensities, N float32 peak
/// widths when the store has them) and a zstd frame of the profile (byte-plane uint32 words). It
/// holds one block at a time; each part is decompressed at most once per block, and the reader
/// remembers where it left the shared stream to skip a seek. Every exception of a fill carries
/// the binary file's path (FilePathInfo); a failed fill leaves that part unfilled for a retry.
class TsfSpectraReader {
 public:
  /// The store's "HasLineSpectra", "HasLineSpectraPeakWidth" and "HasProfileSpectra";
  /// `binaryFilePath` names the file in errors.
  TsfSpectraReader(bool lineSpectraSupported, bool linePeakWidthsPresent, bool profileSpectraSupported,
                   std::string binaryFilePath);

  /// Switches to the block at `offset` (a negative offset: a spectrum without block, whose parts
  /// are empty) without reading either part.
  void readHeader(std::istream& in, std::int64_t spectrumId, std::int64_t offset);
  /// Makes the line part available. CorruptFrameDataError for `spectrumId`: "No line spectra
  /// supported in this analysis." (before touching the file), "Compressed spectrum size too
  /// large.", the seek message and the block functions' errors.
  void fillLineSpectrum(std::istream& in, std::int64_t spectrumId, std::int64_t offset);
  /// Makes the profile part available. CorruptFrameDataError: "No profile spectra supported in
  /// this analysis.", "Compressed spectrum size too large.", "Can't seek to profile block start.
  /// Current position: ..." and the block functions' errors.
  void fillProfileSpectrum(std::istream& in, std::int64_t spectrumId, std::int64_t offset);

  /// Copies the first `numPeaks` peaks of the filled line part out; every given vector is resized
  /// to numPeaks. CorruptDataError "Invalid call to getLineSpectrum(), line spectrum not read" /
  /// "Invalid call to getLineSpectrum(), peak width are not available"; CorruptFrameDataError for
  /// the loaded spectrum when numPeaks is negative (NumPeaks NULL) or the part holds fewer peaks.
  void getLineSpectrum(std::int64_t numPeaks, std::vector<double>& mz, std::vector<float>& intensities,
                       std::vector<float>* widths) const;
  /// The profile words of the filled profile part. CorruptDataError "Invalid call to
  /// getProfileSpectrum(), profile spectrum not read" when it is not filled.
  void getProfileSpectrum(std::vector<std::uint32_t>& out) const;

  std::uint32_t lineSize() const { return lineSize_; }
  std::uint32_t profileSize() const { return profileSize_; }

 private:
  /// Where the reader left the shared stream.
  enum Position { AfterHeader = 0, AfterLine = 1, AtProfile = 2, Unknown = 3 };

  void switchBlock(std::istream& in, std::int64_t spectrumId, std::int64_t offset);
  void fillLine(std::istream& in, std::int64_t spectrumId, std::int64_t offset);
  void fillProfile(std::istream& in, std::int64_t spectrumId, std::int64_t offset);

  bool lineSupported_;
  bool lineWidths_;
  bool profileSupported_;
  std::vector<std::uint8_t> compressed_;
  std::vector<std::uint8_t> line_;
  std::vector<std::uint8_t> profile_;
  std::int64_t loadedOffset_ = -2;
  std::uint32_t profileSize_ = 0;
  std::uint32_t lineSize_ = 0;
  bool lineFilled_ = false;
  bool profileFilled_ = false;
  Position position_ = Unknown;
  std::int64_t loadedId_ = -1;
  std::string filePath_;
  binary::ZStdDeompressionHandler zstd_;
};

}  // namespace qarn::io::tims
