/*
 * Decides whether calibration comes from a state in calibration.sqlite or from the instrument
 * calibration in the acquisition's own tables, and answers later queries from that source. The
 * constructor tries to open a state only when given a selector, and builds the table reader in
 * either case. From then on a null or non-null stateReader_ is the switch that the getters test. A
 * state that cannot be had leads back to the instrument calibration, except that a request by uuid
 * or a damaged calibration database makes construction fail.
 */
#include <tims-data-reader/calibration_provider.hpp>

#include <tims-data-reader/calibration_state_error.hpp>
#include <tims-data-reader/file_path_info.hpp>
#include <calibration-writer/damaged_calibration_database_error.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace qarn::io::tims {

namespace fs = boost::filesystem;

using qarn::calibration::ICalibrationTransformator;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::io::calibration::CalibrationReaderSqlite;
using qarn::io::calibration::CalibrationStateMode;
using qarn::io::calibration::CalibrationStateNotFoundError;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::calibration::DamagedCalibrationDatabaseError;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// Hands the selector what the store holds: the number of frames, the polarities present ("+"
/// positive, every other value, NULL too, negative) and whether it has mobility data.
void setAnalysisInfo(CppSQLite3DB& db, CalibrationStateSelector& selector, bool isTdf) {
  std::uint64_t frameCount = 0;
  {
    // COUNT(*) yields a row even for an empty table, so a store without frames passes here with 0
    // and is refused by the polarity query below, which then has no row.
    CppSQLite3Query query = db.execQuery("SELECT COUNT(*) FROM Frames");
    if (query.eof()) QARN_THROW(std::runtime_error("Unexpectly missing frame information!"));
    frameCount = static_cast<std::uint64_t>(query.getInt64Field(0));
  }
  bool positive = false;
  bool negative = false;
  {
    CppSQLite3Query query = db.execQuery("SELECT DISTINCT Polarity FROM Frames");
    if (query.eof()) QARN_THROW(std::runtime_error("Unexpectly missing frame polarity information!"));
    for (; !query.eof(); query.nextRow()) {
      // NULL is tested first because strcmp needs a string. Rows "+" and "-" set both flags, and
      // so do "+" and NULL.
      if (!query.fieldIsNull(0) && std::strcmp(query.getStringField(0), "+") == 0) {
        positive = true;
      } else {
        negative = true;
      }
    }
  }
  selector.setAnalysisInfo(frameCount, positive, negative, isTdf);
}

}  // namespace

ICalibrationProvider::~ICalibrationProvider() = default;

CalibrationProvider::CalibrationProvider(const fs::path& analysisDirectory, std::shared_ptr<CppSQLite3DB> db,
                                         std::optional<CalibrationStateSelector> selector, bool isTdf,
                                         GetFrameInfo getFrameInfo)
    : logger_(logging::Logger::getLogger("qarn.io.tims.CalibrationProvider")), getFrameInfo_(std::move(getFrameInfo)) {
  if (!getFrameInfo_) QARN_THROW(std::invalid_argument("need non-null getFrameInfo"));
  if (!db) QARN_THROW(std::invalid_argument("need non-null database"));
  const std::string storePath = (analysisDirectory / (isTdf ? "analysis.tdf" : "analysis.tsf")).string();
  // Has to run before the next statement, which moves the database pointer away. The selector is
  // the constructor's own parameter, so openState may fill it in.
  if (selector) stateReader_ = openState(analysisDirectory, *db, *selector, isTdf, storePath);
  // Built even when a state is in use, because getRawMzTrafo reads from the tables regardless.
  tables_ = std::make_unique<tims_calibration::TdfCalibrationReaderImpl>(std::move(db), isTdf, storePath);
  if (!stateReader_) LoggerStream(logger_, Level::DEBUG) << "Reading data using instrument calibration";
}

CalibrationProvider::~CalibrationProvider() = default;

// Returns null when the caller should go on with the instrument calibration, and throws when that
// would not be an acceptable answer.
std::unique_ptr<CalibrationReaderSqlite> CalibrationProvider::openState(const fs::path& analysisDirectory,
                                                                        CppSQLite3DB& db,
                                                                        CalibrationStateSelector& selector, bool isTdf,
                                                                        const std::string& storePath) {
  // A uuid names one particular state, so nothing else can stand in for it; the other modes accept
  // the fallback.
  const bool byKey = selector.getRequestedCalibrationStateInformation().mode == CalibrationStateMode::uuid;
  const fs::path file = analysisDirectory / "calibration.sqlite";
  // status() reports a missing file (also behind a component that is not a directory) as "not
  // found" and throws for every other file-system error.
  if (!fs::exists(fs::status(file))) {
    LoggerStream(logger_, Level::WARN) << "Requested recalibration file " << file
                                       << " does not exist. Fallback to instrument calibration from tdf.";
  } else {
    // The selector must know the analysis before the reader is constructed with it. This stands
    // outside the try block, so a failing query on the acquisition store ends the construction
    // with the store's path attached instead of turning into a fallback.
    if (selector.analysisInfoRequired()) withFilePath(storePath, [&] { setAnalysisInfo(db, selector, isTdf); });
    try {
      auto reader = std::make_unique<CalibrationReaderSqlite>(analysisDirectory, selector);
      LoggerStream(logger_, Level::DEBUG) << "Reading data using calibration state " << reader->getCalibrationStateId();
      return reader;
    } catch (const DamagedCalibrationDatabaseError&) {
      // A malformed database is refused, not passed over: the run ends naming it.
      throw;
    } catch (const CalibrationStateNotFoundError&) {
      // A usable database without the state: the calibration reader logged which state it missed.
    } catch (const std::exception& e) {
      // The user asked for a recalibrated state and will not get it: say so, with the reason.
      LoggerStream(logger_, Level::WARN) << "Requested recalibration file " << file << " cannot be used: " << e.what()
                                         << (byKey ? "" : ". Fallback to instrument calibration from tdf.");
    }
  }
  // Reached only without a reader: the file is missing, the state is not in it, or opening it
  // failed. A uuid request ends here with an error in all three cases.
  if (byKey) {
    const auto requested = selector.getRequestedCalibrationStateInformation();
    QARN_THROW(CalibrationStateError("Requested uuid " + requested.uuid.value_or("") + " not found in calibration.sqlite"));
  }
  return nullptr;
}

// The two info getters take both polarity and key to the chosen source; a key absent from the
// state is not looked up in the tables.
std::optional<std::string> CalibrationProvider::getCalibrationInfoString(bool negative, const std::string& key) const {
  return stateReader_ ? stateReader_->getCalibrationInfoString(negative, key) : tables_->getCalibrationInfoString(negative, key);
}

std::optional<std::vector<unsigned char>> CalibrationProvider::getCalibrationInfoBlob(bool negative,
                                                                                     const std::string& key) const {
  return stateReader_ ? stateReader_->getCalibrationInfoBlob(negative, key) : tables_->getCalibrationInfoBlob(negative, key);
}

ICalibrationTransformatorConstPtr CalibrationProvider::getReferenceMzTrafo(bool negative) const {
  return stateReader_ ? stateReader_->getReferenceMzTrafo(negative) : tables_->getReferenceMzTrafo(negative);
}

std::unique_ptr<qarn::calibration::tims::ITransformator> CalibrationProvider::getMobTrafo(std::int64_t frameId) const {
  return stateReader_ ? stateReader_->getMobTrafo(frameId) : tables_->getMobTrafo(frameId);
}

// Picks among three sources: the tables when no state is open, the state's transformation stored
// for the frame, or one the state derives from the frame's polarity, t1 and t2.
std::unique_ptr<ICalibrationTransformator> CalibrationProvider::getUnapproximatedMzTrafo(std::int64_t frameId,
                                                                                        bool withTemperatureInfo) const {
  // Without a state withTemperatureInfo has no influence; the tables are asked the same way for
  // both values.
  if (!stateReader_) return tables_->getMzTrafo(frameId, true);
  // The stored per-frame form is used only if no temperature information is wanted. This path also
  // avoids looking up the frame record.
  if (!withTemperatureInfo && stateReader_->hasFrameMzTrafos()) return stateReader_->getMzTrafo(frameId);
  const detail::FrameInfo& frame = getFrameInfo_(frameId);
  return stateReader_->getMzTrafo(frameId, frame.negativePolarity, frame.t1, frame.t2, withTemperatureInfo);
}

// Ignores an open state, so the result stays the instrument calibration and can be compared with
// the one in use. The unnamed flag has no effect.
std::unique_ptr<ICalibrationTransformator> CalibrationProvider::getRawMzTrafo(std::int64_t frameId, bool) const {
  return tables_->getMzTrafo(frameId, true);
}

std::optional<std::string> CalibrationProvider::getCalibrationStateId() const {
  // An empty result tells the caller that the instrument calibration is in use.
  if (!stateReader_) return std::nullopt;
  return stateReader_->getCalibrationStateId();
}

}  // namespace qarn::io::tims
