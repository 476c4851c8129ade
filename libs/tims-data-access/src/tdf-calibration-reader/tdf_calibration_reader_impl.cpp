/*
 * Builds the m/z and mobility transformations of single frames from the calibration tables of an
 * SQLite database, and hands out stored calibration info values. A frame row gives a calibration
 * id, that id selects a coefficient row, and the model number in the coefficient row decides which
 * builder runs. The two frame statements are compiled on first use and shared by const calls, so
 * frameRowMutex_ must be held while one of them is bound, stepped and read. The methods run their
 * lookups inside withPath, which puts the database path on errors, while the free functions at the
 * end leave path and locking to their callers.
 */
#include <tdf-calibration-reader/tdf_calibration_reader_impl.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <calibration-table-reader/calibration_row_readers.hpp>
#include <calibration-table-reader/checked_row.hpp>

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/pointer_cast.hpp>
#include <boost/throw_exception.hpp>

#include <limits>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace qarn::io::tims_calibration {

using qarn::calibration::ICalibrationConstantsFunctionalPtr;
using qarn::calibration::ICalibrationConstantsFunctionalTemperatureCompensation;
using qarn::calibration::ICalibrationConstantsPhysicalPtr;
using qarn::calibration::ICalibrationTransformator;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::calibration::TemperatureCompensationInfo;
using qarn::io::calibration::CalibrationTableReader;
using qarn::io::calibration::CheckedRow;
using qarn::io::calibration::CoefficientRow;
using qarn::io::calibration::CorruptDataError;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

// As the bounds -kLargest to kLargest this admits every finite double, while both infinities lie
// outside.
constexpr double kLargest = std::numeric_limits<double>::max();

// These six columns arrive at row indexes 2 to 7, behind ModelType at index 1, and getMzTrafo
// reads them by number. The constructor also passes their count, 6, so adding or moving a column
// means changing all three places together.
constexpr const char* kMzExtraColumns = "c.DigitizerTimebase, c.DigitizerDelay, c.T1, c.T2, c.dC1, c.dC2, ";

char polarityChar(bool negative) { return negative ? '-' : '+'; }

}  // namespace

// Hands back exactly what f returns, so move-only results such as a unique_ptr pass through.
// Without a path there is nothing to attach to an error, and f runs bare.
template <class F>
decltype(auto) TdfCalibrationReaderImpl::withPath(F&& f) const {
  if (databasePath_.empty()) return std::forward<F>(f)();
  return tims::withFilePath(databasePath_, std::forward<F>(f));
}

// The m/z table is built by a lambda inside the initializer list so that a null database is
// rejected before it is dereferenced. The lambda reads db_ and databasePath_, and members are
// initialized in the order of their declaration, so both must stay declared ahead of mzTable_.
TdfCalibrationReaderImpl::TdfCalibrationReaderImpl(std::shared_ptr<CppSQLite3DB> db, bool isTdf, std::string databasePath)
    : logger_(logging::Logger::getLogger("qarn.io.tims_calibration.TdfCalibrationReaderImpl")),
      db_(std::move(db)),
      databasePath_(std::move(databasePath)),
      mzTable_([&]() -> CalibrationTableReader {
        if (!db_) QARN_THROW(std::invalid_argument("need non-null database"));
        return withPath([&] { return CalibrationTableReader(*db_, "MzCalibration", 6, kMzExtraColumns, std::nullopt); });
      }()) {
  // For other databases the pointer stays null, which getMobTrafo turns into an error of its own.
  if (isTdf) {
    mobilityTable_ = withPath(
        [&] { return std::make_unique<CalibrationTableReader>(*db_, "TimsCalibration", 0, "", std::nullopt); });
  }
}

// Works in three steps: the frame row yields calibration id, polarity and temperatures; the
// calibration row yields model, digitizer values and coefficients; then the transformation is
// returned as it stands or rebuilt for the frame's temperatures. A missing frame is a
// runtime_error, a missing calibration row a CorruptDataError.
std::unique_ptr<ICalibrationTransformator> TdfCalibrationReaderImpl::getMzTrafo(std::int64_t frameId,
                                                                                bool compensateTemperature) const {
  return withPath([&]() -> std::unique_ptr<ICalibrationTransformator> {
    std::int64_t calibrationId = 0;
    bool negative = false;
    double frameT1 = 0.0;
    double frameT2 = 0.0;
    {
      // The lock spans binding, stepping and reading, because a second thread binding the same
      // statement would replace the row under the first. It ends before the calibration table is
      // read.
      std::lock_guard<std::mutex> const lock(frameRowMutex_);
      if (!frameRow_) frameRow_.emplace(db_->compileStatement("SELECT MzCalibration, Polarity, T1, T2 FROM Frames WHERE Id=?"));
      CppSQLite3Statement& statement = *frameRow_;
      // The row of the previous call (or its failure) left the statement stepped.
      statement.reset();
      statement.bind(1, static_cast<long long>(frameId));
      CppSQLite3Query query = statement.execQuery();
      if (query.eof()) {
        const std::string message =
            "Frame " + std::to_string(frameId) + " does not exists or is missing MzCalibration/Polarity";
        LoggerStream(logger_, Level::ERROR) << message;
        QARN_THROW(std::runtime_error(message));
      }
      calibrationId = query.getInt64Field(0);
      // A NULL polarity falls back to the empty text and so ends in the format error below, like
      // any text other than a single plus or minus. The view is turned into a bool before the
      // statement is reset, since it may point into the current row.
      const std::string_view polarity = query.getStringField(1, "");
      if (polarity == "+") {
        negative = false;
      } else if (polarity == "-") {
        negative = true;
      } else {
        QARN_THROW(std::runtime_error("Polarity has wrong format in TDF."));
      }
      // A frame without temperatures (NULL) reads as 0; text would too, without a word.
      const CheckedRow frame(query, "Frames", "Id", frameId);
      frameT1 = frame.realOrNull(2, "T1", -kLargest, kLargest, 0.0);
      frameT2 = frame.realOrNull(3, "T2", -kLargest, kLargest, 0.0);
      // No read of the file stays open between two calls.
      statement.reset();
    }

    CoefficientRow row;
    if (!mzTable_.getCalibratorCoefficients(calibrationId, row)) {
      // Function, file and line, without a stack trace.
      BOOST_THROW_EXCEPTION(CorruptDataError("Foreign-key violation: expected MzCalibration entry with Id = " +
                                             std::to_string(calibrationId) + "."));
    }
    const CppSQLite3Query& query = row.query();
    // Text and blobs would read as 0: every value of the row but the coefficients (checked by the
    // model's reader) must be stored as a number.
    const CheckedRow stored(query, "MzCalibration", "Id", calibrationId);
    const long long model = stored.integer(1, "ModelType");
    const double timebase = stored.real(2, "DigitizerTimebase", -kLargest, kLargest);
    const double delay = stored.real(3, "DigitizerDelay", -kLargest, kLargest);
    const TemperatureCompensationInfo temperatures{{stored.real(4, "T1", -kLargest, kLargest),
                                                    stored.real(5, "T2", -kLargest, kLargest)},
                                                   {stored.real(6, "dC1", -kLargest, kLargest),
                                                    stored.real(7, "dC2", -kLargest, kLargest)},
                                                   3};
    const int c = mzTable_.firstCoefficientColumn();
    std::unique_ptr<ICalibrationTransformator> transformator;
    // The check on C1 runs before either builder sees the coefficients, and its text names both
    // the row and the frame. Other models skip it because they fail in the switch anyway.
    if (model == 1 || model == 2) {
      io::calibration::requireUsableTofC1(
          query, c, "table MzCalibration, row Id " + std::to_string(calibrationId) + ", of frame " + std::to_string(frameId));
    }
    // Both builders take the delay before the timebase, the reverse of the column order. Both are
    // doubles, so a swap would compile and quietly give wrong masses.
    switch (model) {
      case 1:
        transformator = io::calibration::getMzTrafoTof(query, c, delay, timebase);
        break;
      case 2:
        transformator = io::calibration::getMzTrafoTof1Hpc(query, c, delay, timebase);
        break;
      default:
        QARN_THROW(CorruptDataError("Unknown m/z calibration model " + std::to_string(model)));
    }
    // Attaches the row's own temperatures and correction factors; the frame's temperatures play no
    // part until one of the compensating branches below.
    transformator = qarn::calibration::addTemperatureCompensationInfo(*transformator, temperatures, false);

    // The uncompensated result ignores frameT1 and frameT2 and carries the polarity instead, as 1
    // for negative and 0 for positive.
    if (!compensateTemperature) {
      transformator->SetMeasurementModeInfo(qarn::calibration::createMeasurementModeInfo(2, negative ? 1 : 0, 0, 0));
      return transformator;
    }
    const double dC1 = temperatures.correctionFactors[0];
    // One nonzero factor is enough: 0 and 0.5 go through the compensation, while 0 and -0.0 do
    // not, since -0.0 compares equal to 0.0.
    const double dC2 = temperatures.correctionFactors[1];
    // A NaN coefficient is not 0: it goes through the compensation.
    if (!(dC1 == 0.0) || !(dC2 == 0.0)) {
      return qarn::calibration::performTemperatureCompensation(*transformator, {frameT1, frameT2},
                                                               ICalibrationConstantsPhysicalPtr());
    }
    LoggerStream(logger_, Level::TRACE) << "Not performing temperature compensation, as coefficients are 0.0";
    // GetFunctionalConstants hands out a copy; the transformation built from it carries the
    // frame's temperatures on the unchanged m/z scale.
    const ICalibrationConstantsFunctionalPtr functional = transformator->GetFunctionalConstants();
    // The temperature setters exist only on this interface, which the constants should offer after
    // addTemperatureCompensationInfo. A failed cast is therefore a logic_error and not a complaint
    // about the file's data.
    const auto compensation =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(functional);
    if (!compensation) QARN_THROW(std::logic_error("m/z calibration without temperature-compensation constants"));
    // compensation and functional point to the same object, so what is set here reaches the
    // transformation built from functional below.
    compensation->SetTemperatures({frameT1, frameT2});
    compensation->SetCompensationMode(3);
    return qarn::calibration::createTransformatorLike(*transformator, functional, ICalibrationConstantsPhysicalPtr());
  });
}

// Takes the calibration of one frame of the polarity to stand for all of them, which holds because
// readRefMzTrafoId refuses polarities with several calibrations. Compensation is off, so the
// temperatures of the chosen frame do not leak into the reference.
ICalibrationTransformatorConstPtr TdfCalibrationReaderImpl::getReferenceMzTrafo(bool negative) const {
  const std::optional<std::int64_t> frame = withPath([&] { return readRefMzTrafoId(*db_, negative); });
  if (!frame) {
    // The lookup itself succeeded, so this throw needs its own withPath for the error to name the
    // database.
    withPath([] { QARN_THROW(std::runtime_error("No m/z calibration available for specified polarity.")); });
  }
  // The reference is the row of that frame: its errors name the frame.
  return tims::withFrameId(*frame, [&] { return ICalibrationTransformatorConstPtr(getMzTrafo(*frame, false)); });
}

// Returns null when the calibration table has no row for the frame's id, unlike getMzTrafo, which
// throws; callers have to test the result. The lock covers just the id lookup on the shared
// statement.
std::unique_ptr<qarn::calibration::tims::ITransformator> TdfCalibrationReaderImpl::getMobTrafo(std::int64_t frameId) const {
  return withPath([&] {
    if (!mobilityTable_) QARN_THROW(std::runtime_error("Mobility calibration is not supported."));
    std::int64_t calibrationId = 0;
    {
      std::lock_guard<std::mutex> const lock(frameRowMutex_);
      if (!mobilityRow_) mobilityRow_.emplace(db_->compileStatement(kMobilityRowSql));
      calibrationId = getMobCalibId(frameId, *mobilityRow_, logger_);
    }
    return readMobilityTrafo(calibrationId, *mobilityTable_);
  });
}

// Returns the statement together with its query, because the value is read from the statement's
// current row and must not outlive it. A missing row and a stored NULL both give nullopt.
std::optional<CalibrationInfoRow> TdfCalibrationReaderImpl::getCalibrationInfoValue(bool negative,
                                                                                    const std::string& key) const {
  return withPath([&]() -> std::optional<CalibrationInfoRow> {
    try {
      CalibrationInfoRow row;
      row.statement = db_->compileStatement("SELECT Value FROM CalibrationInfo WHERE KeyPolarity=? AND KeyName=?");
      // The binding takes zero-terminated text, so the single character gets its terminator here.
      const char polarity[2] = {polarityChar(negative), '\0'};
      row.statement.bind(1, polarity);
      row.statement.bind(2, std::string_view(key));
      row.query = row.statement.execQuery();
      if (row.query.eof() || row.query.fieldIsNull(0)) return std::nullopt;
      return row;
    } catch (const CppSQLite3Exception& e) {
      // SQLite failures alone are translated, with key and polarity added to the message; other
      // exceptions pass through unchanged.
      QARN_THROW(CorruptDataError("SQLite error retrieving calibration info " + key + " / " + polarityChar(negative) +
                                  ": " + e.what()));
    }
  });
}

// Copies the bytes while the row is still alive. An absent or NULL value gives nullopt, whereas a
// stored empty value gives an empty string.
std::optional<std::string> TdfCalibrationReaderImpl::getCalibrationInfoString(bool negative, const std::string& key) const {
  const std::optional<CalibrationInfoRow> row = getCalibrationInfoValue(negative, key);
  if (!row) return std::nullopt;
  // Every byte of the text, also behind a zero byte.
  int length = 0;
  const unsigned char* bytes = row->query.getBlobField(0, length);
  // SQLite reports a zero-length value as a null pointer, from which a string must not be built.
  return bytes == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// Keeps the same distinction as the string version: nullopt for no value, an empty vector for a
// value of zero length.
std::optional<std::vector<unsigned char>> TdfCalibrationReaderImpl::getCalibrationInfoBlob(bool negative,
                                                                                          const std::string& key) const {
  const std::optional<CalibrationInfoRow> row = getCalibrationInfoValue(negative, key);
  if (!row) return std::nullopt;
  int length = 0;
  const unsigned char* bytes = row->query.getBlobField(0, length);
  return bytes == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(bytes, bytes + length);
}

// Returns a frame id, not a calibration id. If the frames of the polarity use calibrations 1, 1
// and 1, the distinct count is 1 and the frame with the lowest rowid is returned; with 1 and 2 the
// count is 2 and the call throws, as no single reference exists. A count of 0 gives nullopt.
std::optional<std::int64_t> readRefMzTrafoId(CppSQLite3DB& db, bool negative) {
  // The polarity character is the program's own; nothing from a file enters the statements.
  const std::string polarity(1, polarityChar(negative));
  const boost::optional<int> count = cppsqlite::simpleCheckedOptionalQuery<int>(
      db, "SELECT COUNT(DISTINCT MzCalibration) FROM frames WHERE Polarity = '" + polarity + "'");
  if (!count || *count == 0) return std::nullopt;
  if (*count > 1) {
    QARN_THROW(std::runtime_error(
        "Multiple m/z calibrations available for specified polarity, no reference calibrator available."));
  }
  CppSQLite3Query query = db.execQuery("SELECT Id FROM Frames WHERE Polarity = '" + polarity + "' ORDER BY ROWID LIMIT 1");
  if (query.eof()) return std::nullopt;
  return query.getInt64Field(0);
}

// The statement is shared, so the caller must hold its lock, as getMobTrafo does. Whatever goes
// wrong in the query becomes one runtime_error naming the frame, and the original cause survives
// only in the log.
std::int64_t getMobCalibId(std::int64_t frameId, CppSQLite3Statement& mobilityRow, logging::Logger& logger) {
  try {
    return cppsqlite::simpleCheckedQuery<long long>(mobilityRow, kMobilityRowSql, {frameId});
  } catch (const std::exception& e) {
    const std::string message = "Frame [" + std::to_string(frameId) + "] does not exist or is missing TimsCalibration";
    LoggerStream(logger, Level::ERROR) << message << ": " << e.what();
    QARN_THROW(std::runtime_error(message));
  }
}

// A missing row is reported as null and left to the caller, while a row with a model other than 2
// throws, since its coefficients could not be interpreted.
std::unique_ptr<qarn::calibration::tims::ITransformator> readMobilityTrafo(std::int64_t mobilityCalibrationId,
                                                                           const CalibrationTableReader& table) {
  CoefficientRow row;
  if (!table.getCalibratorCoefficients(mobilityCalibrationId, row)) return nullptr;
  const long long model = row.query().getInt64Field(1);
  if (model != 2) QARN_THROW(CorruptDataError("Unknown TIMS calibration model " + std::to_string(model)));
  return io::calibration::getMobTrafoLvrT4T3(row.query(), table.firstCoefficientColumn());
}

}  // namespace qarn::io::tims_calibration
