/*
 * Public face of a TDF analysis: it validates the metadata that index and m/z handling depend on,
 * then passes reads and calibration queries on to ReaderImpl. Construction opens the analysis,
 * derives the number of index bins and checks the m/z calibrations against it, so unusable
 * settings fail before any frame is read. Later errors get the frame id or file path attached on
 * their way out. Intensity normalisation is worked out here from the frame's times and the schema
 * version.
 */
#include <tims-data-reader/tdf_reader.hpp>

#include <tims-data-reader/reader_impl.hpp>

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/file_path_info.hpp>
#include <tims-data-reader/mz_calibration_check.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <utility>

namespace qarn::io::tims {

using calibration::CorruptDataError;
using logging::Level;
using logging::LoggerStream;

// impl_ has to exist before the body runs, because the metadata and both paths are read through
// it. ReaderImpl also accepts compression type 3, which holds spectra and no scans, so the body
// narrows the choice to 1 and 2.
TdfReader::TdfReader(const boost::filesystem::path& analysisDirectory,
                     std::optional<calibration::CalibrationStateSelector> selector,
                     std::optional<FastIndexToMzApproximation> approximation)
    : impl_(makeRealTdfReaderImpl(analysisDirectory, std::move(selector), std::move(approximation), true)),
      logger_(logging::Logger::getLogger("qarn.io.tims.TdfReader")),
      decompressionBuffer_(1000, 0) {
  withFilePath(getDatabasePath(), [&] {
    compressionType_ = getGlobalMetadatumRequired<std::int32_t>(*this, "TimsCompressionType");
    if (compressionType_ != 1 && compressionType_ != 2) {
      QARN_THROW(std::runtime_error("TimsCompressionType " + std::to_string(compressionType_) + " not supported."));
    }
    // In 64 bits: a negative scale factor or a product beyond 32 bits is as unusable as 0, and
    // must not wrap into a plausible-looking bin count.
    const std::int64_t product =
        std::int64_t{getGlobalMetadatumRequired<std::int32_t>(*this, "PeakListIndexScaleFactor")} *
        std::int64_t{getGlobalMetadatumRequired<std::uint32_t>(*this, "DigitizerNumSamples")};
    // A scale factor of 8 with 600000000 samples gives 4800000000 and fails here; with 300000000
    // samples the 2400000000 bins fit 32 unsigned bits and fail at the int limit below. The
    // product itself cannot overflow, as an int32 times a uint32 always fits 64 signed bits.
    if (product <= 0 || product > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
      QARN_THROW(CorruptDataError("Unreasonable digitizer timing settings in global metadata."));
    }
    // The frames keep indices as int: a larger bin would turn negative there.
    if (product > std::int64_t{std::numeric_limits<std::int32_t>::max()}) {
      QARN_THROW(CorruptDataError("PeakListIndexScaleFactor x DigitizerNumSamples = " + std::to_string(product) +
                                  " index bins: more than 2147483647 are not supported."));
    }
    numBins_ = static_cast<std::uint32_t>(product);
    // Needs the final bin count: the check converts index 0 and index numBins_ - 1 to m/z.
    checkMzCalibrations(impl_->holder().getDb(), getDatabasePath(), numBins_);
  });
  tally_ = BinOverflowTally::of(getDatabasePath(), getBinaryPath(), numBins_);
}

// Leaves other without an impl_, so it may only be destroyed or assigned to afterwards. The peak
// counts are not taken over.
TdfReader::TdfReader(TdfReader&& other) noexcept
    : impl_(std::move(other.impl_)),
      logger_(other.logger_),
      compressionType_(other.compressionType_),
      numBins_(other.numBins_),
      tally_(std::move(other.tally_)),
      decompressionBuffer_(std::move(other.decompressionBuffer_)) {}

TdfReader& TdfReader::operator=(TdfReader&& other) noexcept {
  // Without this test, assigning a reader to itself would reset its peak counts.
  if (this != &other) {
    impl_ = std::move(other.impl_);
    logger_ = other.logger_;
    compressionType_ = other.compressionType_;
    numBins_ = other.numBins_;
    tally_ = std::move(other.tally_);
    // The counts describe peaks read from the analysis just replaced; kept, they would distort the
    // totals that refuseBinCount reports for the new one.
    peaksInside_ = 0;
    peaksBeyondBins_ = 0;
    decompressionBuffer_ = std::move(other.decompressionBuffer_);
  }
  return *this;
}

TdfReader::~TdfReader() = default;

// Always throws, with the database path attached because the bin count comes from the metadata
// there. With 990 peaks inside and 10 beyond, the message says 10 of the 1000 peaks.
void TdfReader::refuseBinCount(std::int64_t frameId) const {
  withFilePath(getDatabasePath(), [&] {
    QARN_THROW(CorruptDataError("Field Value of table GlobalMetadata, row Key DigitizerNumSamples, gives " +
                                std::to_string(numBins_) + " index bins (times PeakListIndexScaleFactor): " +
                                std::to_string(peaksBeyondBins_) + " of the " +
                                std::to_string(peaksInside_ + peaksBeyondBins_) + " peaks read up to frame " +
                                std::to_string(frameId) + " lie beyond them."));
  });
  std::abort();  // not reached: the call above throws
}

std::shared_ptr<CppSQLite3DB> TdfReader::getSQLiteDb() const { return impl_->holder().getDb(); }

std::optional<std::string> TdfReader::getCalibrationInfoString(bool negative, const std::string& key) const {
  return impl_->provider().getCalibrationInfoString(negative, key);
}

std::optional<std::vector<unsigned char>> TdfReader::getCalibrationInfoBlob(bool negative,
                                                                            const std::string& key) const {
  return impl_->provider().getCalibrationInfoBlob(negative, key);
}

qarn::calibration::ICalibrationTransformatorConstPtr TdfReader::getMzTrafo(std::int64_t frameId,
                                                                            bool withTemperatureInfo) const {
  return withFrameId(frameId, [&] { return impl_->getMzTrafo(frameId, withTemperatureInfo); });
}

// Asks the provider directly and so bypasses the approximator that getMzTrafo goes through. The
// release hands ownership to the returned pointer to const, leaving a single owner.
qarn::calibration::ICalibrationTransformatorConstPtr TdfReader::getRawMzTrafo(std::int64_t frameId,
                                                                               bool withTemperatureInfo) const {
  return withFrameId(frameId, [&] {
    return qarn::calibration::ICalibrationTransformatorConstPtr(
        impl_->provider().getRawMzTrafo(frameId, withTemperatureInfo).release());
  });
}

qarn::calibration::ICalibrationTransformatorConstPtr TdfReader::getReferenceMzTrafo(bool negative) const {
  return impl_->provider().getReferenceMzTrafo(negative);
}

bool TdfReader::usingStateFromCalibrationFile() const { return impl_->provider().usingStateFromCalibrationFile(); }

std::optional<std::string> TdfReader::getCalibrationStateId() const { return impl_->provider().getCalibrationStateId(); }

std::unique_ptr<qarn::calibration::tims::ITransformator> TdfReader::getMobTrafo(std::int64_t frameId) const {
  return withFrameId(frameId, [&] { return impl_->provider().getMobTrafo(frameId); });
}

const detail::FrameInfo& TdfReader::getFrameInfo(std::int64_t frameId) const { return impl_->frameInfo(frameId); }

// For compression type 1 only; an analysis of type 2 must be read with getDecompressedScanData,
// and each of the two throws for the other type.
std::pair<const std::uint8_t*, std::uint32_t> TdfReader::getScanBlob(std::int64_t frameId, std::uint32_t scan) {
  return impl_->getScanBlob(frameId, scan);
}

void TdfReader::hintWillReadScanRange(std::int64_t frameId, std::uint32_t scanBegin, std::uint32_t scanEnd) {
  impl_->hintWillReadScanRange(frameId, scanBegin, scanEnd);
}

const std::vector<std::uint8_t>& TdfReader::getDecompressedScanData(std::int64_t frameId, std::uint32_t scan,
                                                                    std::uint32_t& begin, std::uint32_t& end) {
  return impl_->getDecompressedScanData(frameId, scan, begin, end);
}

const std::string& TdfReader::getDatabasePath() const { return impl_->holder().getDatabasePath(); }

const std::string& TdfReader::getBinaryPath() const { return impl_->holder().getBinaryPath(); }

// Takes no exception as argument, so it must be called from within a catch handler. The first
// rethrow adds the frame id, and the handler here catches that exception to add the binary file's
// path before it travels on.
void TdfReader::rethrowWithFrameAndBinaryPath(std::int64_t frameId) const {
  try {
    rethrowWithFrameId(frameId);
  } catch (...) {
    rethrowWithFilePath(getBinaryPath());
  }
}

// The duty cycle types use the frame's own ramp time as reference, every other type a fixed 100
// ms. DutyCycleRounded gets the same factor as DutyCycle.
double TdfReader::normalizationFactor(std::int64_t frameId, NormalizationType type) const {
  const detail::FrameInfo& info = getFrameInfo(frameId);
  const bool dutyCycle = type == NormalizationType::DutyCycle || type == NormalizationType::DutyCycleRounded;
  // Schema 1 stores no times: both read as 0, which gives the factor 1.
  if (impl_->holder().getSchemaVersionMajor() < 2) {
    return detail::dutyCycleFactor(dutyCycle ? info.rampTime : 100.0, info.accumulationTime);
  }
  const auto usable = [&](const char* field, double ms) {
    // Phrased as the condition for acceptance, so that NaN and infinity fall through to the error;
    // both limits themselves are accepted.
    if (std::isfinite(ms) && ms >= kMinFrameTimeMs && ms <= kMaxFrameTimeMs) return;
    std::ostringstream text;
    text << field << " " << ms << " ms of the Frames row is not usable for intensity normalisation (" << kMinFrameTimeMs
         << " to " << kMaxFrameTimeMs << " ms).";
    // Names the database rather than the binary file, since the value stems from the Frames row.
    withFilePath(getDatabasePath(), [&] { withFrameId(frameId, [&] { QARN_THROW(CorruptFrameDataError(frameId, text.str())); }); });
  };
  usable("AccumulationTime", info.accumulationTime);
  // RampTime is tested only when it enters the factor: a frame with an unusable one can still be
  // normalised to 100 ms.
  if (dutyCycle) {
    usable("RampTime", info.rampTime);
    return detail::dutyCycleFactor(info.rampTime, info.accumulationTime);
  }
  return detail::dutyCycleFactor(100.0, info.accumulationTime);
}

// Schema 1 has no times to normalise with, hence Raw. The default branch takes every major version
// other than 1 and 2, not just later ones.
NormalizationType TdfReader::getDefaultNormalizationType() const {
  switch (impl_->holder().getSchemaVersionMajor()) {
    case 1:
      return NormalizationType::Raw;
    case 2:
      return NormalizationType::DutyCycle;
    default:
      return NormalizationType::AccuTime100ms;
  }
}

}  // namespace qarn::io::tims
