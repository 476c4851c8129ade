#pragma once

#include <tims-data-reader/calibration_approximator.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/fast_index_to_mz_approximation.hpp>
#include <tims-data-reader/frame_info.hpp>
#include <tims-data-reader/frame_info_cache.hpp>
#include <tims-data-reader/i_calibration_provider.hpp>
#include <tims-data-reader/tdf_frame_reader.hpp>
#include <tims-data-reader/tdf_reader_cache.hpp>
#include <tims-data-reader/tsf_spectra_reader.hpp>

#include <calibration-reader/calibration_state_selector.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qarn::io::tims {

/// The shared parts of an opened store (files, frame table cache, calibration provider) and the
/// block reader that suits its compression type: the scan-range cache (type 1), the frame reader
/// (type 2) or the spectra reader (type 3). Serves one thread at a time.
class ReaderImpl {
 public:
  /// Null arguments throw std::invalid_argument "need non-null DataHolder" / "need non-null
  /// FrameInfoCache" / "need non-null ICalibrationProvider" / "need non-null
  /// CalibrationApproximator", in argument order; the compression type is read with the
  /// checked query (its errors apply); type 3 reads "HasLineSpectra", "HasLineSpectraPeakWidth"
  /// and "HasProfileSpectra"; any other type throws std::runtime_error "TimsCompressionType <t>
  /// not supported.".
  ReaderImpl(std::shared_ptr<DataHolder> holder, std::shared_ptr<const FrameInfoCache> frames,
             std::shared_ptr<const ICalibrationProvider> provider,
             std::unique_ptr<const CalibrationApproximator> approximator);

  /// See TdfReader. Before a frame's block is read, its scan count must equal the frame's NumScans
  /// (when stored): CorruptFrameDataError "The block holds <n> scans, the Frames row's NumScans is
  /// <m>." carrying the binary file's path.
  std::pair<const std::uint8_t*, std::uint32_t> getScanBlob(std::int64_t frameId, std::uint32_t scan);
  void hintWillReadScanRange(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd);
  const std::vector<std::uint8_t>& getDecompressedScanData(std::int64_t frameId, std::uint32_t scan,
                                                           std::uint32_t& begin, std::uint32_t& end);
  /// Spectra stores: std::runtime_error "Invalid configuration, no spectra reader supported"
  /// without a spectra reader; otherwise the spectra reader's errors.
  void readLineSpectrum(std::int64_t spectrumId, std::vector<double>& mz, std::vector<float>& intensities,
                        std::vector<float>* widths);
  void readProfileSpectrum(std::int64_t spectrumId, std::vector<std::uint32_t>& intensities);

  /// The m/z transformation in use for the frame: the approximator's.
  qarn::calibration::ICalibrationTransformatorConstPtr getMzTrafo(std::int64_t frameId,
                                                                   bool withTemperatureInfo) const;

  const DataHolder& holder() const { return *holder_; }
  const std::shared_ptr<DataHolder>& sharedHolder() const { return holder_; }
  const detail::FrameInfo& frameInfo(std::int64_t frameId) const { return (*frames_)(frameId); }
  const ICalibrationProvider& provider() const { return *provider_; }

 private:
  /// Type 1: loads the frame's block header and compares its scan count with NumScans.
  void checkScanCount(std::int64_t frameId, const detail::FrameInfo& info);

  std::shared_ptr<DataHolder> holder_;
  std::shared_ptr<const FrameInfoCache> frames_;
  std::shared_ptr<const ICalibrationProvider> provider_;
  std::unique_ptr<const CalibrationApproximator> approximator_;
  logging::Logger logger_;
  std::unique_ptr<TdfReaderCache> scanCache_;
  std::unique_ptr<TdfFrameReader> frameReader_;
  std::unique_ptr<TsfSpectraReader> spectraReader_;
};

/// Opens the frame store (`isTdf`) or the spectra store of `analysisDirectory`: the files, the
/// frame table cache, the calibration provider for `selector`, the calibration approximator with
/// `approximation` and the implementation.
std::unique_ptr<ReaderImpl> makeRealTdfReaderImpl(const boost::filesystem::path& analysisDirectory,
                                                  std::optional<calibration::CalibrationStateSelector> selector,
                                                  std::optional<FastIndexToMzApproximation> approximation, bool isTdf);

}  // namespace qarn::io::tims
