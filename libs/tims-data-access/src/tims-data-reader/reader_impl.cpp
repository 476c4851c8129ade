/*
 * Routes each read of an analysis to the reader that fits its TimsCompressionType and supplies the
 * m/z transformations. The constructor creates exactly one of scan cache, frame reader and spectra
 * reader; the read methods test that pointer to find out whether the analysis supports them. A
 * read looks up the frame's row in the frame cache, fills the reader from the holder's shared
 * stream at the row's timsId, and then takes the result from what was just filled. The factory at
 * the end wires holder, frame cache, calibration provider and approximator together.
 */
#include <tims-data-reader/reader_impl.hpp>

#include <tims-data-reader/calibration_provider.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::io::tims {

ReaderImpl::ReaderImpl(std::shared_ptr<DataHolder> holder, std::shared_ptr<const FrameInfoCache> frames,
                       std::shared_ptr<const ICalibrationProvider> provider,
                       std::unique_ptr<const CalibrationApproximator> approximator)
    : holder_(std::move(holder)),
      frames_(std::move(frames)),
      provider_(std::move(provider)),
      approximator_(std::move(approximator)),
      logger_(logging::Logger::getLogger("qarn.io.tims.ReaderImpl")) {
  // The members are tested, not the parameters, because the parameters have already been moved
  // from and are null by now. The holder must pass its test before the metadata lookup below uses
  // it.
  if (!holder_) throw std::invalid_argument("need non-null DataHolder");
  if (!frames_) throw std::invalid_argument("need non-null FrameInfoCache");
  if (!provider_) throw std::invalid_argument("need non-null ICalibrationProvider");
  if (!approximator_) throw std::invalid_argument("need non-null CalibrationApproximator");
  const int type = holder_->getGlobalMetadatumRequired<int>("TimsCompressionType");
  switch (type) {
    case 1:
      scanCache_ = std::make_unique<TdfReaderCache>(holder_->getBinaryPath());
      break;
    case 2:
      frameReader_ = std::make_unique<TdfFrameReader>(holder_->getBinaryPath());
      break;
    case 3: {
      const bool line = holder_->getGlobalMetadatumRequired<bool>("HasLineSpectra");
      const bool widths = holder_->getGlobalMetadatumRequired<bool>("HasLineSpectraPeakWidth");
      const bool profile = holder_->getGlobalMetadatumRequired<bool>("HasProfileSpectra");
      spectraReader_ = std::make_unique<TsfSpectraReader>(line, widths, profile, holder_->getBinaryPath());
      break;
    }
    default:
      QARN_THROW(std::runtime_error("TimsCompressionType " + std::to_string(type) + " not supported."));
  }
}

// Works only for compression type 1. The cache is asked first, so that scans already loaded by
// hintWillReadScanRange cost no further read; the scan count is compared only when something has
// to be loaded. The final get is given no frame, so the cache must hold this frame's scan by then.
std::pair<const std::uint8_t*, std::uint32_t> ReaderImpl::getScanBlob(std::int64_t frameId, std::uint32_t scan) {
  if (!scanCache_) QARN_THROW(std::runtime_error("Unexpected call to getScanBlob for analysis with frame compression"));
  const detail::FrameInfo& info = frameInfo(frameId);
  if (!scanCache_->contains(info.timsId, scan)) {
    checkScanCount(frameId, info);
    scanCache_->fillScan(holder_->getStream(), frameId, info.timsId, scan);
  }
  return scanCache_->get(scan);
}

void ReaderImpl::hintWillReadScanRange(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd) {
  // Equal bounds are accepted as an empty range. A reversed range is refused for every compression
  // type, before the early return that makes the hint do nothing without a scan cache.
  if (scanEnd < scanBegin) QARN_THROW(std::invalid_argument("scan_end must be >= scan_begin."));
  if (!scanCache_) return;
  const detail::FrameInfo& info = frameInfo(frameId);
  checkScanCount(frameId, info);
  scanCache_->fillScanRange(holder_->getStream(), frameId, info.timsId, scanBegin, scanEnd);
}

void ReaderImpl::checkScanCount(std::int64_t frameId, const detail::FrameInfo& info) {
  // A frame without block fails at its first scan, as before; a NumScans that was not stored
  // leaves nothing to compare.
  if (info.timsId < 0 || info.numScans < 0) return;
  // The header has to be loaded for this frame first, otherwise header() could still describe a
  // frame read earlier.
  scanCache_->ensureFrameHeaderLoaded(holder_->getStream(), frameId, info.timsId);
  const std::uint32_t stored = scanCache_->header().numScans();
  // numScans is not negative here, so the cast keeps its value, and comparing in 64 bits cuts off
  // neither side. A row with 918 scans and a block with 917 ends in the exception.
  if (static_cast<std::uint64_t>(info.numScans) != stored) {
    withFilePath(holder_->getBinaryPath(), [&] {
      QARN_THROW(CorruptFrameDataError(frameId, "The block holds " + std::to_string(stored) +
                                                    " scans, the Frames row's NumScans is " +
                                                    std::to_string(info.numScans) + "."));
    });
  }
}

// Works only for compression type 2, where a frame is decompressed as a whole: begin and end
// receive the scan's word range within the returned buffer. That buffer belongs to the frame
// reader and is reused, so the reference shows other data once a different frame is loaded.
const std::vector<std::uint8_t>& ReaderImpl::getDecompressedScanData(std::int64_t frameId, std::uint32_t scan,
                                                                     std::uint32_t& begin, std::uint32_t& end) {
  if (!frameReader_) {
    QARN_THROW(std::runtime_error("Unexpected call to getDecompressedScanData for analysis with scan compression"));
  }
  const detail::FrameInfo& info = frameInfo(frameId);
  frameReader_->fill(holder_->getStream(), frameId, info.timsId, info.numScans);
  return frameReader_->get(scan, begin, end);
}

void ReaderImpl::readLineSpectrum(std::int64_t spectrumId, std::vector<double>& mz, std::vector<float>& intensities,
                                  std::vector<float>* widths) {
  if (!spectraReader_) QARN_THROW(std::runtime_error("Invalid configuration, no spectra reader supported"));
  const detail::FrameInfo& info = frameInfo(spectrumId);
  // Fill comes before get, since get is not told which spectrum is meant; it receives the peak
  // count from the Frames row instead.
  spectraReader_->fillLineSpectrum(holder_->getStream(), spectrumId, info.timsId);
  spectraReader_->getLineSpectrum(info.numPeaks, mz, intensities, widths);
}

void ReaderImpl::readProfileSpectrum(std::int64_t spectrumId, std::vector<std::uint32_t>& intensities) {
  if (!spectraReader_) QARN_THROW(std::runtime_error("Invalid configuration, no spectra reader supported"));
  spectraReader_->fillProfileSpectrum(holder_->getStream(), spectrumId, frameInfo(spectrumId).timsId);
  spectraReader_->getProfileSpectrum(intensities);
}

// Goes through the approximator, which can call back into the provider for the unapproximated
// transformation, as wired in makeRealTdfReaderImpl.
qarn::calibration::ICalibrationTransformatorConstPtr ReaderImpl::getMzTrafo(std::int64_t frameId,
                                                                             bool withTemperatureInfo) const {
  return approximator_->getMzTrafo(frameId, withTemperatureInfo);
}

// Builds the parts in order of dependence: the frame cache reads from the holder, the provider
// needs the database and the frame cache, and the approximator needs all of them. The lambdas
// capture their shared pointers by copy, which keeps frame cache and provider alive for as long as
// the callbacks exist. Those copies must be made before the last line moves the local pointers
// away.
std::unique_ptr<ReaderImpl> makeRealTdfReaderImpl(const boost::filesystem::path& analysisDirectory,
                                                  std::optional<calibration::CalibrationStateSelector> selector,
                                                  std::optional<FastIndexToMzApproximation> approximation, bool isTdf) {
  auto holder = std::make_shared<DataHolder>(analysisDirectory, isTdf);
  auto frames = std::make_shared<const FrameInfoCache>(*holder, isTdf);
  auto provider = std::make_shared<const CalibrationProvider>(
      analysisDirectory, holder->getDb(), std::move(selector), isTdf,
      [frames](std::int64_t frameId) -> const detail::FrameInfo& { return (*frames)(frameId); });
  auto approximator = std::make_unique<const CalibrationApproximator>(
      holder, frames,
      [provider](std::int64_t frameId, bool withTemperatureInfo) {
        return provider->getUnapproximatedMzTrafo(frameId, withTemperatureInfo);
      },
      std::move(approximation));
  return std::make_unique<ReaderImpl>(std::move(holder), std::move(frames), std::move(provider), std::move(approximator));
}

}  // namespace qarn::io::tims
