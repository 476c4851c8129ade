#include "calibration_reader_sqlite_impl.hpp"

#include <calibration-table-reader/calibration_row_readers.hpp>
#include <calibration-writer/calibration_database.hpp>
#include <calibration-writer/damaged_calibration_database_error.hpp>
#include <calibration-writer/list_blob.hpp>

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/sys/regular_file.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <sqlite/cppsqlite_tools.hpp>
#include <sqlite/statement_reset_guard.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/pointer_cast.hpp>

#include <limits>
#include <stdexcept>

namespace qarn::io::calibration {

using namespace qarn::calibration;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

/// The reader's log channel; it has no "qarn." prefix, and log configurations name it so.
constexpr char const* loggerName = "io.calibration.CalibrationReaderSqliteImpl";

/// The opening errors that carry no stack trace, with the path attached.
template <class E = std::runtime_error>
[[noreturn]] void throwPlain(std::string const& message, std::string const& path) {
  throw boost::enable_error_info(E(message)) << boost::errinfo_file_name(path);
}

/// The m/z model code of column 1; unknown codes (also those beyond the int range) are corrupt data.
int mzModelCode(CppSQLite3Query const& query) {
  long long const stored = query.getInt64Field(1);
  if (stored < std::numeric_limits<int>::min() || stored > std::numeric_limits<int>::max()) {
    QARN_THROW(CorruptDataError("Unknown m / z calibration model " + std::to_string(stored)));
  }
  try {
    return supportedCalibrationModelsFromInt(static_cast<int>(stored));
  } catch (std::invalid_argument const& e) {
    QARN_THROW(CorruptDataError(e.what()));
  }
}

std::string polarityName(bool negative) { return negative ? "negative" : "positive"; }

}  // namespace

int supportedCalibrationModelsFromInt(int code) {
  if (code >= 1 && code <= 5) return code;
  throw std::invalid_argument("Unknown m / z calibration model " + std::to_string(code));
}

template <class E>
void CalibrationReaderSqliteImpl::fail(E const& error) const {
  QARN_THROW(boost::enable_error_info(error) << boost::errinfo_file_name(file_));
}

CalibrationReaderSqliteImpl::CalibrationReaderSqliteImpl(boost::filesystem::path const& directory,
                                                         CalibrationStateSelector const& selector)
    : logger_(qarn::logging::Logger::getLogger(loggerName)), db_(std::make_shared<CppSQLite3DB>()) {
  std::string const directoryText = directory.string();
  boost::system::error_code ec;
  if (!boost::filesystem::exists(directory, ec)) {
    LoggerStream(logger_, Level::ERROR) << "Specified analysis directory does not exist: " << directory;
    throwPlain("Specified analysis directory does not exist", directoryText);
  }
  if (!boost::filesystem::is_directory(directory, ec)) {
    LoggerStream(logger_, Level::ERROR) << "Specified path is not a directory: " << directory;
    throwPlain("Specified path is not a directory", directoryText);
  }
  file_ = getCalibrationFile(directory);
  if (!boost::filesystem::exists(file_, ec)) {
    LoggerStream(logger_, Level::INFO) << file_ << " doesn't exist";
    throwPlain(file_ + " doesn't exist", file_);
  }
  // A FIFO, a device or a directory in its place would block the open or never end a read.
  if (std::string const why = qarn::sys::notARegularFile(file_); !why.empty()) {
    LoggerStream(logger_, Level::ERROR) << file_ << " is not a regular file: " << why;
    throwPlain(file_ + " is not a regular file: " + why, file_);
  }

  // The reader never creates or changes anything in the acquisition: the file is not created
  // (it was found above) and the connection refuses every write. It is opened for writing all the
  // same: the database is in WAL mode, and only a connection that may write removes the
  // write-ahead log and shared-memory files when it is the last one to close; a read-only one
  // leaves both beside the database. A write-protected file is opened read-only by SQLite itself.
  db_->setBusyTimeout(15000);
  db_->open(file_, CppSQLite3DB::OpenMode::ReadWrite);
  db_->execDML("PRAGMA query_only = 1");
  // A malformed database is refused before its first read: a damaged page could otherwise give
  // wrong states or fail at some later query with an error that names no file.
  try {
    checkCalibrationDatabaseIntact(*db_, file_);
  } catch (DamagedCalibrationDatabaseError const& e) {
    LoggerStream(logger_, Level::ERROR) << e.what();
    throw;
  }
  // A table replaced by a view could run a query without end: only tables are read.
  db_->refuseViews();

  auto const schemaType =
      qarn::cppsqlite::simpleCheckedQuery<std::string>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaType'");
  if (schemaType != calibrationSchemaType) {
    std::string const message = "Schema type '" + schemaType + "' not supported";
    LoggerStream(logger_, Level::ERROR) << message << " in " << file_;
    throwPlain(message, file_);
  }

  try {
    stateKey_ = selector.getUUID(*db_);
  } catch (std::exception const& e) {
    std::string const message = std::string("No matching calibration state found, reason ") + e.what();
    LoggerStream(logger_, Level::INFO) << message << " in " << file_;
    throwPlain<CalibrationStateNotFoundError>(message, file_);
  }

  if (qarn::cppsqlite::simpleCheckedQuery<long long>(*db_, "SELECT count(*) FROM CalibrationState WHERE Key=?",
                                                     {stateKey_}) == 0) {
    std::string const message = "Requested calibration state " + stateKey_ + " does not exist";
    LoggerStream(logger_, Level::INFO) << message << " in " << file_;
    throwPlain<CalibrationStateNotFoundError>(message, file_);
  }
  if (logger_.isEnabled(Level::DEBUG)) {
    // The path is quoted, a double quote or ampersand inside it preceded by an ampersand.
    LoggerStream(logger_, Level::DEBUG) << boost::format("Using calibration state %1% for analysis %2%") % stateKey_ %
                                               directory;
  }

  schemaVersionMajor_ =
      qarn::cppsqlite::simpleCheckedQuery<int>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'");
  schemaVersionMinor_ =
      qarn::cppsqlite::simpleCheckedQuery<int>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'");
  if (schemaVersionMajor_ > 1) {
    fail(std::runtime_error(
        (boost::format("calibration schema version %d.%d not supported.") % schemaVersionMajor_ % schemaVersionMinor_).str()));
  }

  stateId_ = qarn::cppsqlite::simpleCheckedQuery<long long>(*db_, "SELECT Id FROM CalibrationState WHERE Key=?", {stateKey_});
  referenceTable_ = std::make_unique<CalibrationTableReader>(*db_, "RefMzCalibration", 4, "c.T1, c.T2, c.dC1, c.dC2, ", stateId_);
  frameTable_ = std::make_unique<CalibrationTableReader>(*db_, "FrameMzCalibration", 0, "", stateId_);
  mobilityTable_ = std::make_unique<CalibrationTableReader>(*db_, "TimsCalibration", 0, "", stateId_);

  hasFrameMzTrafos_ =
      qarn::cppsqlite::simpleCheckedQuery<bool>(*db_, "SELECT HasFrameCalibrators FROM CalibrationState WHERE Id=?", {stateId_});
  {
    CppSQLite3Statement digitizer =
        db_->compileStatement("SELECT DigitizerTimebase, DigitizerDelay FROM DigitizerConstants WHERE CalibrationState=?");
    digitizer.bind(1, static_cast<long long>(stateId_));
    CppSQLite3Query row = digitizer.execQuery();
    if (row.eof()) {
      LoggerStream(logger_, Level::INFO) << "No digitizer constants in calibration state " << stateKey_;
    } else {
      digitizerConstants_.emplace(row.getFloatField(0), row.getFloatField(1));
    }
  }
  frameMapping_ =
      db_->compileStatement("SELECT FrameMzCalibrationId FROM FrameMzCalibrationMapping WHERE CalibrationState=? AND FrameId=?");
}

RefTrafoTuple const& CalibrationReaderSqliteImpl::getRefMzTrafo(bool negative) const {
  std::size_t const index = negative ? 1 : 0;
  // A load that throws leaves the flag unset: the next call loads again.
  std::call_once(referenceOnce_[index], [&] { references_[index] = loadRefMzTrafo(negative); });
  if (!references_[index]) {
    fail(std::runtime_error(
        (boost::format("no reference calibration available for %s polarity") % polarityName(negative)).str()));
  }
  return *references_[index];
}

std::optional<RefTrafoTuple> CalibrationReaderSqliteImpl::loadRefMzTrafo(bool negative) const {
  long long referenceId = 0;
  {
    // Only these two fixed column names are ever put into the statement text.
    CppSQLite3Statement statement = db_->compileStatement(
        negative ? "SELECT NegativeReferenceCalibratorId FROM CalibrationState WHERE Id=?"
                 : "SELECT PositiveReferenceCalibratorId FROM CalibrationState WHERE Id=?");
    statement.bind(1, static_cast<long long>(stateId_));
    CppSQLite3Query query = statement.execQuery();
    if (query.eof() || query.fieldIsNull(0)) return std::nullopt;
    referenceId = query.getInt64Field(0);
  }

  CoefficientRow row;
  if (!referenceTable_->getCalibratorCoefficients(referenceId, row)) {
    fail(std::runtime_error("No m/z trafo for id [" + std::to_string(referenceId) + "] available"));
  }
  CppSQLite3Query const& query = row.query();
  int const model = mzModelCode(query);
  details::MzCalibTemperatureInfo temperatures;
  std::unique_ptr<ICalibrationTransformator> transformator;
  switch (model) {
    case 1:
    case 2: {
      if (!digitizerConstants_) fail(std::runtime_error("Missing digitizer constants, unable to load tof m/z transformators"));
      auto const [timeBase, timeDelay] = *digitizerConstants_;
      int const c = referenceTable_->firstCoefficientColumn();
      try {
        requireUsableTofC1(query, c,
                           "table RefMzCalibration, row Id " + std::to_string(referenceId) + ", the reference of the " +
                               polarityName(negative) + " polarity in calibration state " + stateKey_);
      } catch (CorruptDataError const& e) {
        fail(e);
      }
      transformator = model == 1 ? getMzTrafoTof(query, c, timeDelay, timeBase) : getMzTrafoTof1Hpc(query, c, timeDelay, timeBase);
      temperatures = {query.getFloatField(2), query.getFloatField(3), query.getFloatField(4), query.getFloatField(5)};
      TemperatureCompensationInfo const info{{temperatures.t1, temperatures.t2}, {temperatures.dC1, temperatures.dC2}, 3};
      transformator = addTemperatureCompensationInfo(*transformator, info, false);
      break;
    }
    case 3:
      // An ion-trap reference row stores no temperatures: its five values start at T1.
      transformator = getMzTrafoHalvery(query, 2);
      break;
    case 4:
      fail(std::runtime_error("FTMS04 as reference trafo is not supported."));
    default:
      fail(std::runtime_error("FTMS1356 as reference trafo is not supported."));
  }
  transformator->SetMeasurementModeInfo(createMeasurementModeInfo(2, negative ? 1 : 0, 0, 0));
  return RefTrafoTuple(ICalibrationTransformatorConstPtr(std::move(transformator)), temperatures);
}

std::pair<std::unique_ptr<ICalibrationTransformator>, bool> CalibrationReaderSqliteImpl::loadFrameMzTrafo(
    std::int64_t frame) const {
  std::string const missing = "No m/z trafo for id [" + std::to_string(frame) + "] available";
  long long id = 0;
  {
    frameMapping_.bind(1, static_cast<long long>(stateId_));
    frameMapping_.bind(2, static_cast<long long>(frame));
    // The statement is reset whatever happens, so the next frame finds it ready.
    const qarn::cppsqlite::StatementResetGuard reset(frameMapping_);
    CppSQLite3Query const query = frameMapping_.execQuery();
    if (query.eof()) fail(std::runtime_error(missing));
    id = query.getInt64Field(0);
  }

  CoefficientRow row;
  if (!frameTable_->getCalibratorCoefficients(id, row)) fail(std::runtime_error(missing));
  CppSQLite3Query const& query = row.query();
  int const c = frameTable_->firstCoefficientColumn();
  int const model = mzModelCode(query);
  if (model == 1 || model == 2) {
    try {
      requireUsableTofC1(query, c,
                         "table FrameMzCalibration, row Id " + std::to_string(id) + ", of frame " + std::to_string(frame) +
                             " in calibration state " + stateKey_);
    } catch (CorruptDataError const& e) {
      fail(e);
    }
  }
  switch (model) {
    case 1:
      if (!digitizerConstants_) fail(std::runtime_error("Missing digitizer constants, unable to load tof m/z transformators"));
      return {getMzTrafoTof(query, c, digitizerConstants_->second, digitizerConstants_->first), true};
    case 2:
      if (!digitizerConstants_) {
        fail(std::runtime_error("Missing digitizer constants, unable to load tof hpc m/z transformators"));
      }
      return {getMzTrafoTof1Hpc(query, c, digitizerConstants_->second, digitizerConstants_->first), true};
    case 3:
      return {getMzTrafoHalvery(query, c), false};
    case 4:
      return {getMzTrafoFtms04(query, c), false};
    default:
      return {getMzTrafoFtms1356(query, c), false};
  }
}

std::unique_ptr<ICalibrationTransformator> CalibrationReaderSqliteImpl::getMzTrafo(std::int64_t frame, bool negative,
                                                                                   double t1, double t2,
                                                                                   bool attachTemperatures) const {
  if (hasFrameMzTrafos_) {
    auto [transformator, timeOfFlight] = loadFrameMzTrafo(frame);
    if (timeOfFlight && attachTemperatures) {
      transformator = addTemperatureCompensationInfo(*transformator, TemperatureCompensationInfo{{t1, t2}, {}, 3}, false);
    }
    return std::move(transformator);
  }

  RefTrafoTuple const& reference = getRefMzTrafo(negative);
  details::MzCalibTemperatureInfo const& info = reference.second;
  if (!(info.dC1 == 0.0) || !(info.dC2 == 0.0)) {
    return performTemperatureCompensation(*reference.first, {t1, t2}, ICalibrationConstantsPhysicalPtr());
  }
  LoggerStream(logger_, Level::DEBUG) << "Not performing temperature compensation, as coefficients are 0.0";
  // GetFunctionalConstants hands out a copy: changing it leaves the cached reference alone.
  ICalibrationConstantsFunctionalPtr const functional = reference.first->GetFunctionalConstants();
  auto const compensated = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(functional);
  if (!compensated) {
    // An ion-trap reference carries no temperature information: the frame gets a copy of it.
    return createTransformatorLike(*reference.first, ICalibrationConstantsFunctionalPtr(), ICalibrationConstantsPhysicalPtr());
  }
  compensated->SetTemperatures({t1, t2});
  compensated->SetCompensationMode(3);
  return createTransformatorLike(*reference.first, functional, ICalibrationConstantsPhysicalPtr());
}

std::unique_ptr<ICalibrationTransformator> CalibrationReaderSqliteImpl::getMzTrafo(std::int64_t frame) const {
  if (!hasFrameMzTrafos_) fail(std::runtime_error("No frame m/z trafos available"));
  return loadFrameMzTrafo(frame).first;
}

ICalibrationTransformatorConstPtr CalibrationReaderSqliteImpl::getReferenceMzTrafo(bool negative) const {
  return getRefMzTrafo(negative).first;
}

std::unique_ptr<qarn::calibration::tims::ITransformator> CalibrationReaderSqliteImpl::getMobTrafo(std::int64_t frame) const {
  long long id = 0;
  try {
    id = qarn::cppsqlite::simpleCheckedQuery<long long>(
        *db_, "SELECT TimsCalibrationId FROM TimsCalibrationMapping WHERE CalibrationState=? AND FrameId=?", {stateId_, frame});
  } catch (std::exception const& e) {
    std::string const message = (boost::format("Missing TimsCalibrator mapping for Frame [%d]") % frame).str();
    LoggerStream(logger_, Level::ERROR) << message << ": " << e.what();
    fail(std::runtime_error(message));
  }
  CoefficientRow row;
  if (!mobilityTable_->getCalibratorCoefficients(id, row)) {
    fail(std::runtime_error("No mobility trafo for id [" + std::to_string(id) + "] available"));
  }
  long long const model = row.query().getInt64Field(1);
  if (model != 2) fail(CorruptDataError((boost::format("Unknown TIMS calibration model %d") % model).str()));
  return getMobTrafoLvrT4T3(row.query(), mobilityTable_->firstCoefficientColumn());
}

template <class T, class Take>
std::optional<T> CalibrationReaderSqliteImpl::getCalibrationInfoValue(bool negative, std::string const& keyName,
                                                                      Take take) const {
  try {
    CppSQLite3Statement statement = db_->compileStatement(
        "SELECT Value FROM CalibrationInfo WHERE CalibrationState=? AND KeyPolarity=? AND KeyName=?");
    statement.bind(1, static_cast<long long>(stateId_));
    statement.bind(2, negative ? "-" : "+");
    statement.bind(3, std::string_view(keyName));
    CppSQLite3Query const query = statement.execQuery();
    if (query.eof() || query.fieldIsNull(0)) return std::nullopt;
    return take(query);
  } catch (CppSQLite3Exception const& e) {
    fail(CorruptDataError((boost::format("SQLite error retrieving calibration info %s / %c: %s") % keyName %
                           (negative ? '-' : '+') % e.what())
                              .str()));
  }
}

std::optional<std::string> CalibrationReaderSqliteImpl::getCalibrationInfoString(bool negative,
                                                                                 std::string const& keyName) const {
  return getCalibrationInfoValue<std::string>(negative, keyName, [](CppSQLite3Query const& query) {
    // Every byte of the text, also behind a zero byte.
    int length = 0;
    unsigned char const* bytes = query.getBlobField(0, length);
    return bytes == nullptr ? std::string() : std::string(reinterpret_cast<char const*>(bytes), static_cast<std::size_t>(length));
  });
}

std::optional<std::vector<unsigned char>> CalibrationReaderSqliteImpl::getCalibrationInfoBlob(bool negative,
                                                                                             std::string const& keyName) const {
  return getCalibrationInfoValue<std::vector<unsigned char>>(negative, keyName, [](CppSQLite3Query const& query) {
    int length = 0;
    unsigned char const* bytes = query.getBlobField("Value", length);
    return bytes == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(bytes, bytes + length);
  });
}

std::vector<LockMassCalibrationDiagnostic> CalibrationReaderSqliteImpl::getLockMassCalibrationDiagnostics() const {
  std::vector<LockMassCalibrationDiagnostic> diagnostics;
  auto const doubles = [](CppSQLite3Query const& query, int column) {
    int length = 0;
    unsigned char const* bytes = query.getBlobField(column, length);
    return decodeDoubleBlob(bytes, static_cast<std::size_t>(length));
  };
  try {
    CppSQLite3Statement statement = db_->compileStatement(
        "SELECT LockMass, PercentFound, RetentionTimesInSeconds, MassDeviationInDa FROM LcMsLockMassCalibrationDiagnostic "
        "WHERE CalibrationState=?");
    statement.bind(1, static_cast<long long>(stateId_));
    for (CppSQLite3Query query = statement.execQuery(); !query.eof(); query.nextRow()) {
      LockMassCalibrationDiagnostic& diagnostic = diagnostics.emplace_back();
      diagnostic.lockMass = query.getFloatField(0);
      diagnostic.percentFound = static_cast<float>(query.getFloatField(1));
      diagnostic.retentionTimesInSeconds = doubles(query, 2);
      diagnostic.massDeviationInDa = doubles(query, 3);
    }
  } catch (CppSQLite3Exception const& e) {
    fail(CorruptDataError(
        (boost::format("SQLite error retrieving lock mass calibration diagnostic: %s") % e.what()).str()));
  } catch (boost::exception& e) {
    if (boost::get_error_info<boost::errinfo_file_name>(e) == nullptr) e << boost::errinfo_file_name(file_);
    throw;
  }
  return diagnostics;
}

}  // namespace qarn::io::calibration
