#pragma once

#include <io/tims/detail/decode_rle2.hpp>
#include <io/tims/detail/decompress_uimf.hpp>
#include <io/tims/detail/normalizers.hpp>
#include <tims-data-reader/bin_overflow_tally.hpp>
#include <tims-data-reader/fast_index_to_mz_approximation.hpp>
#include <tims-data-reader/frame_info.hpp>
#include <tims-data-reader/i_sqlite_reader.hpp>
#include <tims-data-reader/normalization_type.hpp>

#include <calibration-reader/calibration_state_selector.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::io::tims {

class ReaderImpl;

/// The reader of an ion-mobility frame store ("analysis.tdf" + "analysis.tdf_bin"): frame
/// information, scan data, calibrations, global metadata, and the decoding of scan ranges into
/// (index, intensity) peaks. Movable, not copyable; one reader serves one thread at a time.
class TdfReader final : public ISqliteReader {
 public:
  /// Largest LZF output of one scan (2^22 bytes).
  static constexpr std::size_t kMaxDecompressionBufferSize = 4'194'304;

  /// Opens the store of `analysisDirectory` with the calibration that `selector` chooses (the
  /// store's own without one); with `approximation`, per-frame m/z transformations are lookup-table
  /// approximations (CalibrationApproximator). Besides the errors of the files, the frame table cache and the
  /// calibration provider: std::runtime_error "TimsCompressionType <t> not supported." for a type
  /// other than 1 and 2; CorruptDataError "Global metadatum <key> not set but required." / "...
  /// not interpretable as desired type." for "TimsCompressionType", "PeakListIndexScaleFactor"
  /// and "DigitizerNumSamples"; CorruptDataError "Unreasonable digitizer timing settings in global
  /// metadata." when their product (taken in 64 bits) is not in 1 ... 4,294,967,295, and
  /// "PeakListIndexScaleFactor x DigitizerNumSamples = <n> index bins: more than 2147483647 are
  /// not supported." above that (the frames hold indices as int). The errors of the global
  /// metadata carry the database path.
  explicit TdfReader(const boost::filesystem::path& analysisDirectory,
                     std::optional<calibration::CalibrationStateSelector> selector = std::nullopt,
                     std::optional<FastIndexToMzApproximation> approximation = std::nullopt);
  /// Takes over the implementation, the decompression buffer and the store's bin-overflow tally;
  /// the target's own counts of dropped peaks start at 0. The source may then only be destroyed
  /// or assigned to.
  TdfReader(TdfReader&& other) noexcept;
  TdfReader& operator=(TdfReader&& other) noexcept;
  TdfReader(const TdfReader&) = delete;
  TdfReader& operator=(const TdfReader&) = delete;
  ~TdfReader() override;

  std::shared_ptr<CppSQLite3DB> getSQLiteDb() const override;
  std::optional<std::string> getCalibrationInfoString(bool negative, const std::string& key) const override;
  std::optional<std::vector<unsigned char>> getCalibrationInfoBlob(bool negative, const std::string& key) const override;
  qarn::calibration::ICalibrationTransformatorConstPtr getMzTrafo(std::int64_t frameId,
                                                                   bool withTemperatureInfo) const override;
  qarn::calibration::ICalibrationTransformatorConstPtr getRawMzTrafo(std::int64_t frameId,
                                                                      bool withTemperatureInfo) const override;
  qarn::calibration::ICalibrationTransformatorConstPtr getReferenceMzTrafo(bool negative) const override;
  bool usingStateFromCalibrationFile() const override;
  std::optional<std::string> getCalibrationStateId() const override;
  std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafo(std::int64_t frameId) const;

  /// The frame's record; CorruptFrameDataError "Frame doesn't exist" for an unknown id.
  const detail::FrameInfo& getFrameInfo(std::int64_t frameId) const;

  /// Compression type 1 only (std::runtime_error "Unexpected call to getScanBlob for analysis with
  /// frame compression" otherwise): the compressed bytes of one scan, (nullptr, 0) for an empty
  /// scan, valid until the next scan read. Read from the range of hintWillReadScanRange when it
  /// holds the scan, else alone (CorruptScanDataError "Compressed scan size too large." above
  /// 65,536 bytes, "Error seeking to scan data.", "Error reading scan data.").
  std::pair<const std::uint8_t*, std::uint32_t> getScanBlob(std::int64_t frameId, std::uint32_t scan);
  /// std::invalid_argument "scan_end must be >= scan_begin." for end < begin; with compression
  /// type 1 reads scans [begin, end) in one piece (CorruptFrameDataError "Compressed scan-range
  /// size too large." above 2^30 bytes, "Error seeking to scan-range data.", "Error reading
  /// scan-range data.").
  void hintWillReadScanRange(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd);
  /// Compression type 2 only (std::runtime_error "Unexpected call to getDecompressedScanData for
  /// analysis with scan compression" otherwise): the decompressed frame and the scan's word range.
  const std::vector<std::uint8_t>& getDecompressedScanData(std::int64_t frameId, std::uint32_t scan,
                                                           std::uint32_t& begin, std::uint32_t& end);

  /// Raw for schema major version 1, DutyCycle for 2, AccuTime100ms for any other.
  NormalizationType getDefaultNormalizationType() const;

  /// Shortest and longest accumulation or ramp time (ms) that an intensity normalisation accepts.
  static constexpr double kMinFrameTimeMs = 1e-3;
  static constexpr double kMaxFrameTimeMs = 1e7;

  /// The factor of the frame's intensities for DutyCycle (RampTime / AccumulationTime) or
  /// AccuTime100ms (100 / AccumulationTime); 1 for schema 1, which stores no times. From schema 2
  /// on, a time of the Frames row that is not a finite number from kMinFrameTimeMs to
  /// kMaxFrameTimeMs would empty the frame or saturate every intensity:
  /// CorruptFrameDataError "<field> <value> ms of the Frames row is not usable for intensity
  /// normalisation (0.001 to 1e+07 ms)." carrying the database path and the frame.
  double normalizationFactor(std::int64_t frameId, NormalizationType type) const;

  const std::string& getDatabasePath() const;
  const std::string& getBinaryPath() const;

  std::int32_t getCompressionType() const { return compressionType_; }
  /// PeakListIndexScaleFactor x DigitizerNumSamples: the index bins of a scan.
  std::uint32_t getNumBins() const { return numBins_; }
  /// True once this reader dropped a peak beyond the index bins.
  bool binOverflowSeen() const { return peaksBeyondBins_ != 0; }
  /// The peaks this reader dropped for an index beyond the bins.
  std::uint64_t peaksBeyondBins() const { return peaksBeyondBins_; }
  /// Peaks beyond the bins that this reader reads before it judges the bin count (below).
  static constexpr std::uint64_t kPeaksBeyondBinsToJudge = 100;
  /// The current size of the LZF output buffer (starts at 1,000 bytes, grows as scans need).
  std::size_t decompressionBufferSize() const { return decompressionBuffer_.size(); }

  /// Decodes scans [scanBegin, scanEnd) of the frame, in scan order: for every scan
  /// beginScan(scan), addPeak(index, intensity) for each peak with a non-zero normalised
  /// intensity in stored order, endScan(scan) (also for an empty scan). `Default` is the reader's
  /// default type. Peaks at an index not below getNumBins() are dropped and counted: the readers
  /// of one store that live at one time give one WARN with their count when the last of them
  /// goes (BinOverflowTally). Once a reader has dropped kPeaksBeyondBinsToJudge peaks or more and they
  /// are most of the peaks it read, the call fails with CorruptDataError naming DigitizerNumSamples
  /// (and the database): the bin count rather than the peaks is wrong then. A failure (the block readers' errors, CorruptScanDataError "Corrupt LZF input
  /// stream.", "Maximum decompression-buffer size exceeded.", "LZF-decompressed size not a
  /// multiple of 4.", "number of decompressed entries not an even number.", the errors of
  /// normalizationFactor) ends the call; scans ended before it stay ended. Every error carries
  /// the frame and a file path (the binary file's unless the error named another). An unknown
  /// type throws std::runtime_error "decodeScanRange() : Unknown NormalizationType".
  template <class BeginScan, class AddPeak, class EndScan>
  void decodeScanRange(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd, BeginScan&& beginScan,
                       AddPeak&& addPeak, EndScan&& endScan, NormalizationType type) {
    if (type == NormalizationType::Default) type = getDefaultNormalizationType();
    switch (type) {
      case NormalizationType::Raw: {
        detail::Normalizer_Raw<std::remove_reference_t<AddPeak>> raw(addPeak);
        decodeScanRangeRaw(frameId, scanBegin, scanEnd, beginScan, raw, endScan);
        return;
      }
      case NormalizationType::DutyCycle:
      case NormalizationType::DutyCycleRounded: {
        detail::Normalizer_DutyCycle<std::remove_reference_t<AddPeak>> n(addPeak, normalizationFactor(frameId, type),
                                                type == NormalizationType::DutyCycle ? 0.0 : 0.5);
        decodeScanRangeRaw(frameId, scanBegin, scanEnd, beginScan, n, endScan);
        return;
      }
      case NormalizationType::AccuTime100ms: {
        detail::Normalizer_AccuTime_100ms<std::remove_reference_t<AddPeak>> n(addPeak, normalizationFactor(frameId, type));
        decodeScanRangeRaw(frameId, scanBegin, scanEnd, beginScan, n, endScan);
        return;
      }
      default:
        throw std::runtime_error("decodeScanRange() : Unknown NormalizationType");
    }
  }

  /// The walk of decodeScanRange with `addPeak` already normalised (it receives stored
  /// intensities of non-empty peaks). Errors carry the frame and a file path as there.
  template <class BeginScan, class AddPeak, class EndScan>
  void decodeScanRangeRaw(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd, BeginScan&& beginScan,
                          AddPeak&& addPeak, EndScan&& endScan) {
    try {
      walkScanRange(frameId, scanBegin, scanEnd, beginScan, addPeak, endScan);
    } catch (...) {
      rethrowWithFrameAndBinaryPath(frameId);
    }
  }

 private:
  /// Call only inside a catch handler: rethrows with the frame and the binary file's path
  /// attached (information attached earlier is kept).
  [[noreturn]] void rethrowWithFrameAndBinaryPath(std::int64_t frameId) const;

  template <class BeginScan, class AddPeak, class EndScan>
  void walkScanRange(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd, BeginScan& beginScan,
                     AddPeak& addPeak, EndScan& endScan) {
    hintWillReadScanRange(frameId, scanBegin, scanEnd);
    if (scanBegin >= scanEnd) return;
    // The peaks inside and beyond the index bins: a walk whose peaks lie mostly beyond them says
    // that the bin count of the global metadata is wrong, not that a few peaks are stray.
    std::uint64_t inside = 0;
    auto countedPeak = [&addPeak, &inside](std::uint32_t index, std::uint32_t intensity) {
      ++inside;
      addPeak(index, intensity);
    };
    const std::uint64_t beyondBefore = detail::indicesBeyondBinsOnThisThread();
    walkScans(frameId, scanBegin, scanEnd, beginScan, countedPeak, endScan);
    const std::uint64_t beyond = detail::indicesBeyondBinsOnThisThread() - beyondBefore;
    peaksInside_ += inside;
    if (beyond == 0) [[likely]] return;
    peaksBeyondBins_ += beyond;
    tally_->add(beyond);
    if (peaksBeyondBins_ >= kPeaksBeyondBinsToJudge && peaksBeyondBins_ > peaksInside_) refuseBinCount(frameId);
  }

  /// CorruptDataError naming the global metadata key of the bin count, carrying the database path.
  [[noreturn]] void refuseBinCount(std::int64_t frameId) const;

  template <class BeginScan, class AddPeak, class EndScan>
  void walkScans(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd, BeginScan& beginScan,
                 AddPeak& addPeak, EndScan& endScan) {
    if (compressionType_ == 1) {
      for (std::uint32_t s = scanBegin; s != scanEnd; ++s) {
        beginScan(s);
        const auto [payload, size] = getScanBlob(frameId, s);
        if (size != 0) {
          decompressUimf(payload, static_cast<std::int32_t>(size), addPeak, decompressionBuffer_,
                         kMaxDecompressionBufferSize, numBins_, tally_->decoderWarningFlag(), frameId, s);
        }
        endScan(s);
      }
    } else {
      for (std::uint32_t s = scanBegin; s != scanEnd; ++s) {
        beginScan(s);
        std::uint32_t first = 0;
        std::uint32_t end = 0;
        const std::vector<std::uint8_t>& data = getDecompressedScanData(frameId, s, first, end);
        decoding::decodeRLE2(frameId, s, data, first, end, addPeak, numBins_, tally_->decoderWarningFlag());
        endScan(s);
      }
    }
  }

  std::unique_ptr<ReaderImpl> impl_;
  logging::Logger logger_;
  std::int32_t compressionType_ = 0;
  std::uint32_t numBins_ = 0;
  /// The count of dropped peaks shared by the readers of the store.
  std::shared_ptr<BinOverflowTally> tally_;
  /// The peaks this reader read inside the bins and those it dropped beyond them.
  std::uint64_t peaksInside_ = 0;
  std::uint64_t peaksBeyondBins_ = 0;
  std::vector<std::uint8_t> decompressionBuffer_;
};

}  // namespace qarn::io::tims
