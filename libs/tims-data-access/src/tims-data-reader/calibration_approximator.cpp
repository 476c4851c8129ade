/*
 * Supplies the m/z transformation of a frame, either exact or passed through a per-polarity
 * approximation. getMzTrafo always obtains the exact transformation from the injected callback
 * first; without approximation settings that is the result, otherwise the frame's polarity selects
 * an activator that approximates it or hands the original back. There is one activator slot for
 * each polarity, filled on first use from the frame of that polarity with the lowest Id. The slots
 * are shared state of a const object, so their filling is ordered by a flag and a mutex.
 */
#include <tims-data-reader/calibration_approximator.hpp>

#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/file_path_info.hpp>
#include <tims-data-reader/frame_info_cache.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <sqlite/cppsqlite_tools.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/exception/info.hpp>
#include <boost/optional.hpp>

#include <stdexcept>
#include <string>
#include <utility>

namespace qarn::io::tims {

using qarn::calibration::FastIndexToMzActivator;
using qarn::calibration::ICalibrationTransformator;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// The number of index bins of a frame: digitizer samples times the index scale factor.
const char* const kIndexBinsStatement =
    "SELECT (SELECT Value FROM GlobalMetadata WHERE Key = 'DigitizerNumSamples')     * "
    "(SELECT Value FROM GlobalMetadata WHERE Key = 'PeakListIndexScaleFactor')";

/// A shared form of a transformation the caller owns alone.
ICalibrationTransformatorConstPtr shared(std::unique_ptr<ICalibrationTransformator> trafo) {
  // release() leaves the unique_ptr empty, so the object has a single owner afterwards; a null
  // input gives a null result.
  return ICalibrationTransformatorConstPtr(trafo.release());
}

}  // namespace

CalibrationApproximator::CalibrationApproximator(std::shared_ptr<DataHolder> holder,
                                                 std::shared_ptr<const FrameInfoCache> frames,
                                                 GetUnapproximatedMzTrafo getUnapproximatedMzTrafo,
                                                 std::optional<FastIndexToMzApproximation> approximation)
    : logger_(logging::Logger::getLogger("qarn.io.tims.CalibrationApproximator")),
      holder_(std::move(holder)),
      frames_(std::move(frames)),
      getUnapproximatedMzTrafo_(std::move(getUnapproximatedMzTrafo)),
      approximation_(std::move(approximation)) {
  // The checks look at the members because the parameters have already been moved from.
  if (!holder_) QARN_THROW(std::invalid_argument("need non-null DataHolder"));
  if (!frames_) QARN_THROW(std::invalid_argument("need non-null FrameInfoCache"));
  if (!getUnapproximatedMzTrafo_) QARN_THROW(std::invalid_argument("need non-null GetUnapproximatedMzTrafo"));
}

CalibrationApproximator::~CalibrationApproximator() = default;

ICalibrationTransformatorConstPtr CalibrationApproximator::getMzTrafo(std::int64_t frameId,
                                                                      bool withTemperatureInfo) const {
  // Needed even with approximation on, since the activator takes the exact transformation as its
  // input and as its fallback.
  std::unique_ptr<ICalibrationTransformator> exact = getUnapproximatedMzTrafo_(frameId, withTemperatureInfo);
  if (!approximation_) return shared(std::move(exact));
  const bool negative = (*frames_)(frameId).negativePolarity;
  return getApproximator(negative).approximateElseOriginal(shared(std::move(exact)));
}

const FastIndexToMzActivator& CalibrationApproximator::getApproximator(bool negative) const {
  // Slot 0 serves positive frames and slot 1 negative ones, so building one polarity does not hold
  // up the other.
  Slot& slot = slots_[negative ? 1 : 0];
  // Once set, the flag publishes the finished activator; until then the first caller builds it
  // under the slot's lock while later callers wait for it. A build that throws sets nothing, so
  // the next caller builds again.
  if (!slot.ready.load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> lock(slot.mutex);
    // Another thread may have finished the build while this one waited for the lock. A relaxed
    // load is enough here because the mutex already orders the two.
    if (!slot.ready.load(std::memory_order_relaxed)) {
      slot.activator = buildApproximator(negative);
      // Must stay after the assignment: a reader that sees true in the acquire load skips the lock
      // and dereferences the activator at once.
      slot.ready.store(true, std::memory_order_release);
    }
  }
  return *slot.activator;
}

std::unique_ptr<const FastIndexToMzActivator> CalibrationApproximator::buildApproximator(bool negative) const {
  const char polarity = negative ? '-' : '+';
  CppSQLite3DB& db = *holder_->getDb();
  // The lowest Id makes the base the same whichever frame was asked for first. The polarity is one
  // of two fixed characters, so it can be put into the statement without quoting.
  const auto baseFrame = cppsqlite::simpleCheckedQuery<std::int64_t>(
      db, std::string("SELECT Id FROM Frames WHERE Polarity = '") + polarity + "' ORDER BY Id LIMIT 1");
  // The base does not depend on what the first caller asked for: always the plain transformation.
  ICalibrationTransformatorConstPtr base = shared(getUnapproximatedMzTrafo_(baseFrame, false));
  const auto bins = cppsqlite::simpleCheckedQuery<std::uint64_t>(db, kIndexBinsStatement);
  // Checked before the activator is constructed with this size. For example, 400000 samples and a
  // scale factor of 2 ask for 800000 bins.
  if (bins > kMaxIndexBins) {
    QARN_THROW(boost::enable_error_info(calibration::CorruptDataError(
                   "Unreasonable number of index bins for the m/z lookup table: " + std::to_string(bins) +
                   " (DigitizerNumSamples * PeakListIndexScaleFactor in GlobalMetadata of " + holder_->getDatabasePath() +
                   "), at most " + std::to_string(kMaxIndexBins) + " are supported."))
               << FilePathInfo(holder_->getDatabasePath()));
  }
  // The activator takes a boost::optional, so the std::optional is carried over by hand; an unset
  // limit stays unset.
  boost::optional<double> maxError;
  if (approximation_->maxMzAbsErr) maxError = *approximation_->maxMzAbsErr;
  auto activator = std::make_unique<const FastIndexToMzActivator>(std::move(base), static_cast<std::size_t>(bins), maxError);
  LoggerStream(logger_, Level::DEBUG) << "m/z approximation of polarity " << polarity << " built from frame "
                                      << baseFrame << " over " << bins << " index bins";
  return activator;
}

}  // namespace qarn::io::tims
