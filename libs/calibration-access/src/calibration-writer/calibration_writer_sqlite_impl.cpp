/*
 * Writes one calibration state into an SQLite database that other writers may use at the same
 * time. Construction opens the file, creates the schema if the database is empty, compiles the
 * statements and begins a transaction holding the state row. Write methods then add rows under
 * that state's Id and record progress in `current_`; a commit copies this to `committed_`, and a
 * non-final rollback copies it back. After either, beginTransaction must run before anything more
 * is written. Beginning again after a rollback also restores what the rollback removed from the
 * database.
 */
#include "calibration_writer_sqlite_impl.hpp"

#include "calibration_schema.hpp"

#include <calibration-table-writer/trafo_data_makers.hpp>
#include <calibration-writer/calibration_database.hpp>
#include <calibration-writer/damaged_calibration_database_error.hpp>
#include <calibration-writer/list_blob.hpp>
#include <tims-calibration/transformator_blob.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <chrono>
#include <climits>
#include <cmath>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace qarn::io::calibration {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr char const* loggerName = "qarn.io.calibration.CalibrationWriterSqlite.CalibrationWriterSqliteImpl";

// In the order of the Statement enumeration.
constexpr std::array<char const*, 8> statementTexts = {
    "INSERT INTO CalibrationInfo (CalibrationState,KeyPolarity,KeyName,Value) VALUES (?,?,?,?)",
    "INSERT INTO TimsCalibrationMapping (CalibrationState,FrameId,TimsCalibrationId) VALUES (?,?,?)",
    "INSERT INTO TimsCalibrationMapping (CalibrationState,FrameId,TimsCalibrationId) SELECT CalibrationState, ?, "
    "TimsCalibrationId FROM TimsCalibrationMapping WHERE CalibrationState=? AND FrameId=?",
    "INSERT INTO CalibrationState (Key,DateTime,Source,HasFrameCalibrators) VALUES (?,?,?,0)",
    "INSERT INTO LcMsLockMassCalibrationDiagnostic (CalibrationState,Id,LockMass,PercentFound,RetentionTimesInSeconds,"
    "MassDeviationInDa) VALUES (?,?,?,?,?,?)",
    "INSERT INTO DigitizerConstants (CalibrationState, DigitizerTimebase, DigitizerDelay) VALUES (?,?,?)",
    "INSERT INTO FrameMzCalibrationMapping (CalibrationState,FrameId,FrameMzCalibrationId) VALUES (?,?,?)",
    "INSERT INTO FrameMzCalibrationMapping (CalibrationState,FrameId,FrameMzCalibrationId) SELECT CalibrationState, ?, "
    "FrameMzCalibrationId FROM FrameMzCalibrationMapping WHERE CalibrationState=? AND FrameId=?",
};

// SQLite's SQLITE_BUSY, the one error that beginImmediate waits out; other errors are passed on at
// once.
constexpr int sqliteBusy = 5;

// A random UUID. It lets writeStateRow find the Id of its own row, and holdsOtherStates tell this
// writer's row from those of others.
std::string newStateKey() {
  boost::uuids::random_generator generate;
  return boost::uuids::to_string(generate());
}

/// Six decimals in fixed notation, as printf "%f" writes a double, whatever the locale.
std::string fixed6(double value) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters, so the conversion cannot run out of room and its error code needs no
  // test. 1.5 becomes "1.500000".
  char buffer[400];
  auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

char const* polarityText(bool negative) { return negative ? "-" : "+"; }

void bindBlob(CppSQLite3Statement& statement, int index, std::vector<unsigned char> const& bytes) {
  // A null pointer would bind NULL; an empty list is a zero-length blob.
  static unsigned char const nothing = 0;
  // The length is passed on as an int, so a larger size would be cut or turn negative in the cast
  // below.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    QARN_THROW(std::length_error("A list blob of " + std::to_string(bytes.size()) + " bytes is too long to store"));
  }
  statement.bind(index, bytes.empty() ? &nothing : bytes.data(), static_cast<int>(bytes.size()));
}

/// Equal within three units in the last place of the larger magnitude.
bool sameDigitizerValue(double a, double b) {
  // Tolerates the rounding of a recomputed value: next to 1.0, a value 3 * 2^-52 higher still
  // counts as equal, one 4 * 2^-52 higher does not. A NaN equals nothing here, not even itself.
  return a == b || std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * 3.0 * 0x1p-52;
}

// Device and inode numbers name the file itself rather than its path, so a file removed and made
// again under the same name can be told from the one that was opened. Empty when the path cannot
// be examined.
std::optional<std::pair<unsigned long long, unsigned long long>> identityOf(std::string const& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return std::pair{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino)};
}

/// SQLite's codes of a failure to reach the file's bytes (busy, out of memory, read-only, I/O,
/// full, cannot open), extended codes included.
bool isAccessFailure(int code) {
  // Extended codes keep the primary code in their low byte: 522, a short read, is 2 * 256 + 10 and
  // so counts as the I/O error 10.
  switch (code & 0xff) {
    case 5: case 7: case 8: case 10: case 13: case 14: return true;
    default: return false;
  }
}

/// " (No space left on device: the disk that holds it is full)" when the folder of `file` has no
/// room left (SQLite reports a failed growth of its shared memory as an I/O error), else nothing.
std::string diskFullNote(std::string const& file) {
  std::string folder = boost::filesystem::path(file).parent_path().string();
  // A bare file name has no parent path; its folder is the current directory.
  if (folder.empty()) folder = ".";
  struct statvfs info {};
  // The note only adds to an error that is already being reported, so a failure here yields no
  // note instead of a second error.
  if (::statvfs(folder.c_str(), &info) != 0) return {};
  // Counts the space open to unprivileged users. With fragments of 4096 bytes, 15 free ones (61440
  // bytes) give the note and 16 (65536 bytes) do not.
  if (static_cast<unsigned long long>(info.f_bavail) * info.f_frsize >= 64ULL * 1024) return {};
  return std::string(" (") + std::strerror(ENOSPC) + ": the disk that holds it is full)";
}

// Keeps the type of the given exception, so a caller can still catch invalid_argument apart from
// runtime_error, and attaches the file path to it.
template <class E>
[[noreturn]] void throwForFile(E const& error, std::string const& file) {
  QARN_THROW(boost::enable_error_info(error) << boost::errinfo_file_name(file));
}

}  // namespace

// When this returns, the writer holds the write lock inside an open transaction that already
// contains its state row. The key is chosen once and stays the same through rollbacks, even if the
// row has to be inserted again.
CalibrationWriterSqliteImpl::CalibrationWriterSqliteImpl(std::string file, std::string source,
                                                         std::optional<int> busyTimeoutMs, std::function<bool()> stopRequested)
    : logger_(qarn::logging::Logger::getLogger(loggerName)),
      db_(std::make_shared<CppSQLite3DB>()),
      file_(std::move(file)),
      stopRequested_(std::move(stopRequested)),
      key_(newStateKey()),
      source_(std::move(source)) {
  trace("SQLiteHandler()...");
  if (busyTimeoutMs) db_->setBusyTimeout(*busyTimeoutMs);
  // The public class has made sure the file exists: it never creates one here behind its back.
  db_->open(file_, CppSQLite3DB::OpenMode::ReadWrite);
  // Remembered from the time of opening and compared each time beginTransaction has got the lock.
  fileIdentity_ = identityOf(file_);
  // Nothing is appended to a malformed database: the new state would sit among damaged pages, and
  // the file would stay malformed.
  try {
    checkCalibrationDatabaseIntact(*db_, file_);
  } catch (CppSQLite3Exception const&) {
    // Not a database at all, or unreadable: the schema check below says so.
  }
  if (databaseIsEmpty()) {
    // A new file (or an empty database left by a creator that did not finish) gets what a new
    // calibration file gets.
    for (char const* pragma : schema::newFilePragmas) db_->execDML(pragma);
    if (busyTimeoutMs) db_->setBusyTimeout(*busyTimeoutMs);
    createSchemaUnlessPresent();
  }
  if (!checkSchema()) throwForFile(std::runtime_error("Invalid sqlite format in " + file_), file_);
  // SQLite resolves table and column names while compiling, so this has to follow the schema
  // creation and check.
  compileStatements();
  // The four extra columns take the two temperatures and two correction factors that a
  // time-of-flight reference record has in front of C0. The other two tables have no such columns.
  referenceTable_ = std::make_unique<CalibrationTableWriter>(*db_, "RefMzCalibration", 4, "T1,T2,dC1,dC2,", true);
  frameTable_ = std::make_unique<CalibrationTableWriter>(*db_, "FrameMzCalibration", 0, "", true);
  mobilityTable_ = std::make_unique<CalibrationTableWriter>(*db_, "TimsCalibration", 0, "", true);

  beginTransaction();
  // While this is false the state row exists at most in the open transaction, and writeStateRow
  // inserts it.
  stateCommitted_ = false;
  try {
    writeStateRow();
  } catch (...) {
    // Ends the transaction before the exception leaves, so other writers are not kept waiting for
    // the lock.
    rollbackQuietly();
    throw;
  }
  trace("SQLiteHandler() done.");
}

CalibrationWriterSqliteImpl::~CalibrationWriterSqliteImpl() {
  trace("~SQLiteHandler()...");
  // Table writers and statements go before the connection: SQLite refuses to close a connection
  // that still has unfinalized statements.
  referenceTable_.reset();
  frameTable_.reset();
  mobilityTable_.reset();
  for (CppSQLite3Statement& statement : statements_) {
    // An exception leaving a destructor would end the program. Each statement has its own handler,
    // so one failure does not keep the others from being finalized.
    try {
      statement.finalize();
    } catch (std::exception const& e) {
      LoggerStream(logger_, Level::ERROR) << "In ~(): std::exception: " << e.what();
    } catch (...) {
      LoggerStream(logger_, Level::ERROR) << "In ~(): caught an exception.";
    }
  }
  trace("~SQLiteHandler() done.");
  // The connection closes with the last owner; SQLite rolls back what is still open.
}

void CalibrationWriterSqliteImpl::trace(char const* message) {
  LoggerStream(logger_, Level::TRACE) << message;
}

// No entry in sqlite_master means no table, index or view. An unreadable file counts as not empty,
// which keeps the constructor from writing a schema into it.
bool CalibrationWriterSqliteImpl::databaseIsEmpty() {
  try {
    return db_->execScalar("SELECT count(*) FROM sqlite_master") == 0;
  } catch (CppSQLite3Exception const&) {
    // Not a database, or unreadable: the schema check says so.
    return false;
  }
}

void CalibrationWriterSqliteImpl::createSchemaUnlessPresent() {
  // Takes the lock directly instead of through beginTransaction, because this short transaction
  // ends here and must not touch the state bookkeeping, whose statements are not compiled yet.
  beginImmediate();
  try {
    // Checked again under the write lock: another writer may have given the file its schema since.
    if (databaseIsEmpty()) db_->execDML(schema::creationScript);
    // Also reached when another writer was faster and nothing was created; the commit then just
    // releases the lock.
    db_->execDML("COMMIT TRANSACTION");
  } catch (...) {
    rollbackQuietly();
    throw;
  }
}

// Returns false for a database of another format and throws when the file could not be read at
// all, so a full disk is not reported as a wrong format. Type and both version numbers must match
// exactly as text; a higher minor version is refused too.
bool CalibrationWriterSqliteImpl::checkSchema() {
  using qarn::cppsqlite::simpleCheckedQuery;
  try {
    std::string const type = simpleCheckedQuery<std::string>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaType'");
    std::string const major =
        simpleCheckedQuery<std::string>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'");
    std::string const minor =
        simpleCheckedQuery<std::string>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'");
    if (type != calibrationSchemaType) {
      LoggerStream(logger_, Level::ERROR) << "Invalid SchemaType [" << type << "] expected [" << calibrationSchemaType << "]";
      return false;
    }
    if (major != calibrationSchemaVersionMajor || minor != calibrationSchemaVersionMinor) {
      LoggerStream(logger_, Level::ERROR) << "Invalid SchemaVersion [" << major << "." << minor << "] expected ["
                                          << calibrationSchemaVersionMajor << "." << calibrationSchemaVersionMinor << "]";
      return false;
    }
    return true;
  } catch (CppSQLite3Exception const& e) {
    // A file that cannot be read now (a full disk, an I/O error) is not one of a wrong format.
    if (isAccessFailure(e.errorCode())) {
      throwForFile(std::runtime_error("Couldn't read the calibration file " + file_ + ": " + e.what() + diskFullNote(file_)),
                   file_);
    }
    LoggerStream(logger_, Level::ERROR) << "Invalid format for writing sqlite calibration detected in " << file_
                                        << " reason " << e.what();
    return false;
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Invalid format for writing sqlite calibration detected in " << file_
                                        << " reason " << e.what();
    return false;
  }
}

void CalibrationWriterSqliteImpl::compileStatements() {
  for (std::size_t i = 0; i < StatementCount; ++i) statements_[i] = db_->compileStatement(statementTexts[i]);
}

// IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first write, and
// the wait or failure would then fall in the middle of a series of rows.
void CalibrationWriterSqliteImpl::beginImmediate() {
  // First without waiting, so that a wait for another connection's lock is announced when it
  // begins, not only when it has failed after the whole busy time-out.
  int const patience = db_->execScalar("PRAGMA busy_timeout");
  db_->setBusyTimeout(0);
  try {
    db_->execDML("BEGIN IMMEDIATE TRANSACTION");
    db_->setBusyTimeout(patience);
    return;
  } catch (CppSQLite3Exception const& e) {
    db_->setBusyTimeout(patience);
    if (e.errorCode() != sqliteBusy) throw;
  }
  LoggerStream(logger_, Level::WARN) << "Another connection holds the lock on the calibration file " << file_
                                     << ": waiting for it (at most " << patience / 1000.0 << " s)";
  // In slices, so that a stop of the run ends the wait.
  constexpr long long sliceMs = 100;
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
  for (;;) {
    // Asked before each slice, so a stop is noticed after about 100 ms at most. An empty function
    // must not be called, hence the first test.
    if (stopRequested_ && stopRequested_()) {
      throwForFile(std::runtime_error("Stopped while waiting for the lock on the calibration file " + file_), file_);
    }
    long long const left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // With a patience of 250 ms the attempts wait about 100, 100 and 50 ms. The clamp keeps a
    // deadline already passed from giving a negative time-out; such an attempt is made without
    // waiting.
    db_->setBusyTimeout(static_cast<int>(std::clamp(left, 0LL, sliceMs)));
    try {
      db_->execDML("BEGIN IMMEDIATE TRANSACTION");
      db_->setBusyTimeout(patience);
      break;
    } catch (CppSQLite3Exception const& e) {
      db_->setBusyTimeout(patience);
      if (e.errorCode() != sqliteBusy) throw;
      // This attempt already used up the remaining time, so another one would exceed the patience.
      if (left <= sliceMs) {
        throwForFile(std::runtime_error("Someone else acquired a lock on the database; needed to busy-wait."), file_);
      }
    }
  }
  LoggerStream(logger_, Level::INFO) << "Got the lock on the calibration file " << file_;
}

void CalibrationWriterSqliteImpl::verifyFileIdentity() {
  // A writer that created the file and goes away without a commit removes it; one that waited for
  // its lock meanwhile must not write into the removed file.
  if (fileIdentity_ && identityOf(file_) != fileIdentity_) {
    throwForFile(std::runtime_error("Calibration file " + file_ + " was removed or replaced while this writer waited for its lock"),
                 file_);
  }
}

void CalibrationWriterSqliteImpl::beginTransaction() {
  trace("beginTransaction()");
  if (insideTransaction_) throwForFile(std::runtime_error("Already inside transaction"), file_);
  // The flag below is set only once the lock is held; if this throws, the writer remains outside a
  // transaction.
  beginImmediate();
  insideTransaction_ = true;
  try {
    // Has to come after the lock is obtained, since the file can be removed by its creator while
    // this writer is still waiting.
    verifyFileIdentity();
    if (restorePending_) {
      restoreAfterRollback();
      // Cleared only after the restore succeeded, so if it throws, the next beginTransaction tries
      // it again.
      restorePending_ = false;
    }
  } catch (...) {
    rollbackQuietly();
    throw;
  }
}

void CalibrationWriterSqliteImpl::restoreAfterRollback() {
  // Columns added inside the rolled-back transaction are gone.
  referenceTable_->handleRollback();
  frameTable_->handleRollback();
  mobilityTable_->handleRollback();
  // The state row went with the rollback; it belongs into this new transaction.
  if (!stateCommitted_) writeStateRow();
}

// For use in handlers: it logs its own failure instead of throwing, so the error being handled is
// the one that reaches the caller.
void CalibrationWriterSqliteImpl::rollbackQuietly() noexcept {
  insideTransaction_ = false;
  try {
    // With autocommit on, SQLite has no open transaction, perhaps because it ended it itself after
    // an error, and ROLLBACK would only fail.
    if (!db_->IsAutoCommitOn()) db_->execDML("ROLLBACK TRANSACTION");
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Rollback of calibration file " << file_ << " failed: " << e.what();
  } catch (...) {
    LoggerStream(logger_, Level::ERROR) << "Rollback of calibration file " << file_ << " failed.";
  }
}

void CalibrationWriterSqliteImpl::commitTransaction() {
  trace("commitTransaction()");
  if (!insideTransaction_) throwForFile(std::runtime_error("Not inside transaction"), file_);
  trace("Start committing SQLite transaction...");
  // The bookkeeping follows the commit. If this throws, for example on a full disk, `committed_`
  // still describes the last state that reached the file.
  db_->execDML("COMMIT TRANSACTION");
  // The mobility cache counts its own Ids, so the number is copied into the snapshot here for
  // rollbackTransaction to restart from.
  current_.mobilityIds = mobilityCache_.idsHandedOut();
  committed_ = current_;
  stateCommitted_ = true;
  insideTransaction_ = false;
  trace(" finished committing SQLite transaction.");
}

// Pass true when the writer is going away: the bookkeeping is then left alone. With false, the
// counters return to the last commit and the next beginTransaction restores the rest.
void CalibrationWriterSqliteImpl::rollbackTransaction(bool final) {
  trace("rollbackTransaction()");
  if (!insideTransaction_) throwForFile(std::runtime_error("Not inside transaction"), file_);
  trace("Start rollback SQLite transaction...");
  // Whatever ROLLBACK answers, this transaction is over: nothing more is written in it.
  insideTransaction_ = false;
  db_->execDML("ROLLBACK TRANSACTION");
  if (!final) {
    current_ = committed_;
    // Rows of the cancelled transaction are gone, so their blobs must not be found again. With 2
    // Ids committed and a third rolled back, the next blob gets 3. Blobs from before the commit
    // are forgotten as well and get a new Id and row when they return.
    mobilityCache_.reset(committed_.mobilityIds);
    restorePending_ = true;
  }
  trace(" finished rollback SQLite transaction.");
}

// Lets the owner decide whether a file it created may be deleted. An error is answered with true,
// so that a file whose content is unknown is kept.
bool CalibrationWriterSqliteImpl::holdsOtherStates() noexcept {
  try {
    return qarn::cppsqlite::simpleCheckedQuery<long long>(*db_, "SELECT count(*) FROM CalibrationState WHERE Key<>?",
                                                          {key_}) > 0;
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::WARN) << "Cannot tell whether calibration file " << file_
                                       << " holds states of other writers: " << e.what();
    return true;
  } catch (...) {
    return true;
  }
}

// Called first by the methods that add data, before they change rows or counters.
void CalibrationWriterSqliteImpl::requireTransaction() {
  // SQLite ends a transaction on its own after some I/O errors; a write then would commit alone.
  if (!insideTransaction_ || db_->IsAutoCommitOn()) {
    throwForFile(std::runtime_error("Not inside transaction: the calibration writer of " + file_ +
                                    " writes nothing more"),
                 file_);
  }
}

void CalibrationWriterSqliteImpl::writeStateRow() {
  if (!stateCommitted_) {
    CppSQLite3Statement& statement = statements_[State];
    statement.bind(1, key_.c_str());
    statement.bind(2, getCurrentTimeTalvekIso8601().c_str());
    statement.bind(3, source_.c_str());
    statement.execDML();
  }
  // Read back on each insertion: after a rollback the row is a new one and need not get its former
  // Id, and the rows written from now on refer to this number.
  stateId_ = qarn::cppsqlite::simpleCheckedQuery<long long>(*db_, "SELECT Id FROM CalibrationState WHERE Key=?", {key_});
}

void CalibrationWriterSqliteImpl::writeInformation(bool negative, char const* key, std::string const& value) {
  CppSQLite3Statement& statement = statements_[Information];
  statement.bind(1, static_cast<long long>(stateId_));
  statement.bind(2, polarityText(negative));
  statement.bind(3, key);
  statement.bind(4, std::string_view(value));
  statement.execDML();
}

// Lists take this overload and are stored as blobs, while single values are stored as text in the
// same column.
void CalibrationWriterSqliteImpl::writeInformation(bool negative, char const* key, std::vector<unsigned char> const& blob) {
  CppSQLite3Statement& statement = statements_[Information];
  statement.bind(1, static_cast<long long>(stateId_));
  statement.bind(2, polarityText(negative));
  statement.bind(3, key);
  bindBlob(statement, 4, blob);
  statement.execDML();
}

void CalibrationWriterSqliteImpl::setEssentialCalibrationInformation(bool negative,
                                                                     EssentialCalibrationInformation const& info) {
  requireTransaction();
  // A reference into `current_`, one flag per polarity. A rollback therefore also brings back the
  // flag's committed value, and information that was rolled back can be set again.
  bool& written = negative ? current_.essentialWrittenNegative : current_.essentialWrittenPositive;
  if (written) {
    throwForFile(std::runtime_error(negative ? "Can't set essential calibration information for negative polarity more "
                                               "than once."
                                             : "Can't set essential calibration information more than once."),
                 file_);
  }
  auto const text = [&](char const* key, std::string const& value) { writeInformation(negative, key, value); };
  auto const doubles = [&](char const* key, std::vector<double> const& values) {
    writeInformation(negative, key, encodeDoubleList(values));
  };
  auto const texts = [&](char const* key, std::vector<std::string> const& values) {
    writeInformation(negative, key, encodeTextList(values));
  };
  text("CalibrationDateTime", info.calibrationDateTime);
  text("CalibrationUser", info.calibrationUser);
  text("CalibrationSoftware", info.calibrationSoftware);
  text("CalibrationSoftwareVersion", info.calibrationSoftwareVersion);
  text("MzCalibrationMode", std::to_string(info.mzCalibrationMode));
  // Numbers go into the table as text; a deviation of 0.35 is stored as "0.350000" under any
  // locale.
  text("MzStandardDeviationPPM", fixed6(info.mzStandardDeviationPPM));
  text("ReferenceMassList", info.referenceMassList);
  text("MzCalibrationSpectrumDescription", info.mzCalibrationSpectrumDescription);
  texts("ReferenceMassPeakNames", info.referenceMassPeakNames);
  doubles("ReferencePeakMasses", info.referencePeakMasses);
  doubles("MeasuredTimesOfFlight", info.measuredTimesOfFlight);
  doubles("MeasuredMassPeakIntensities", info.measuredMassPeakIntensities);
  doubles("MassesPreviousCalibration", info.massesPreviousCalibration);
  doubles("MassesCorrectedCalibration", info.massesCorrectedCalibration);
  text("MobilityCalibrationDateTime", info.mobilityCalibrationDateTime);
  text("MobilityCalibrationUser", info.mobilityCalibrationUser);
  text("MobilityStandardDeviationPercent", fixed6(info.mobilityStandardDeviationPercent));
  text("ReferenceMobilityList", info.referenceMobilityList);
  text("CalibrationMobilogramDescription", info.calibrationMobilogramDescription);
  texts("ReferenceMobilityPeakNames", info.referenceMobilityPeakNames);
  doubles("ReferencePeakMobilities", info.referencePeakMobilities);
  doubles("MeasuredTimsVoltages", info.measuredTimsVoltages);
  doubles("MeasuredMobilityPeakIntensities", info.measuredMobilityPeakIntensities);
  doubles("MobilitiesPreviousCalibration", info.mobilitiesPreviousCalibration);
  doubles("MobilitiesCorrectedCalibration", info.mobilitiesCorrectedCalibration);
  // Set last, so an exception in one of the rows above does not mark the polarity as done.
  written = true;
}

// Unlike the essential information, no flag guards against a repeated key here; a repeat is left
// to the database to accept or refuse.
void CalibrationWriterSqliteImpl::addCalibrationInformation(bool negative, std::string const& key, std::string const& value) {
  requireTransaction();
  writeInformation(negative, key.c_str(), value);
}

void CalibrationWriterSqliteImpl::addCalibrationInformation(bool negative, std::string const& key,
                                                            std::vector<std::string> const& values) {
  requireTransaction();
  writeInformation(negative, key.c_str(), encodeTextList(values));
}

void CalibrationWriterSqliteImpl::addCalibrationInformation(bool negative, std::string const& key,
                                                            std::vector<double> const& values) {
  requireTransaction();
  writeInformation(negative, key.c_str(), encodeDoubleList(values));
}

void CalibrationWriterSqliteImpl::addLockMassDiagnostics(LockMassCalibrationDiagnostic const& diagnostic) {
  requireTransaction();
  // Numbered by the count of diagnostics so far: after two the next gets 3. The count moves on
  // only after the insert succeeded and goes back with a rollback, so the numbers stay without
  // gaps.
  std::int64_t const id = current_.lockMassCount + 1;
  CppSQLite3Statement& statement = statements_[LockMass];
  statement.bind(1, static_cast<long long>(stateId_));
  statement.bind(2, static_cast<long long>(id));
  statement.bind(3, diagnostic.lockMass);
  statement.bind(4, static_cast<double>(diagnostic.percentFound));
  bindBlob(statement, 5, encodeDoubleList(diagnostic.retentionTimesInSeconds));
  bindBlob(statement, 6, encodeDoubleList(diagnostic.massDeviationInDa));
  statement.execDML();
  current_.lockMassCount = id;
}

// A state has one row of digitizer constants. The first call inserts it, and later calls only
// confirm that time base and delay still agree within rounding, since the frame and reference
// records do not carry them.
void CalibrationWriterSqliteImpl::checkAndAddDigitizerConstants(DigitizerConstants const& constants) {
  requireTransaction();
  // SQLite stores a NaN as NULL, and a NaN would also fail each later comparison, even against
  // itself.
  if (std::isnan(constants.timebase) || std::isnan(constants.delay)) {
    throwForFile(std::invalid_argument("Digitizer constants must be numbers, not time base " + fixed6(constants.timebase) +
                                       " and delay " + fixed6(constants.delay)),
                 file_);
  }
  if (current_.digitizerWritten) {
    if (!sameDigitizerValue(constants.timebase, current_.digitizer.timebase) ||
        !sameDigitizerValue(constants.delay, current_.digitizer.delay)) {
      throwForFile(std::runtime_error("Digitizer constants must not change!"), file_);
    }
    return;
  }
  CppSQLite3Statement& statement = statements_[Digitizer];
  statement.bind(1, static_cast<long long>(stateId_));
  statement.bind(2, constants.timebase);
  statement.bind(3, constants.delay);
  statement.execDML();
  current_.digitizerWritten = true;
  current_.digitizer = constants;
}

// `which` must name a statement whose parameters are state, frame and calibration Id in that
// order: MzMapping or MobilityMapping.
void CalibrationWriterSqliteImpl::insertMapping(Statement which, std::int64_t frame, std::int64_t id) {
  CppSQLite3Statement& statement = statements_[which];
  statement.bind(1, static_cast<long long>(stateId_));
  statement.bind(2, static_cast<long long>(frame));
  statement.bind(3, static_cast<long long>(id));
  statement.execDML();
}

// Lets frames `first` to `last` share the calibration of `source`: with source 5 and range 6 to 8,
// three mapping rows are added that all refer to the calibration of frame 5. An empty range, with
// `first` above `last`, does nothing.
void CalibrationWriterSqliteImpl::copyMapping(Statement which, std::int64_t source, std::int64_t first, std::int64_t last,
                                              char const* failure) {
  CppSQLite3Statement& statement = statements_[which];
  for (std::int64_t target = first; target <= last; ++target) {
    // The copy statements select the target frame as a constant, so it is bound first, ahead of
    // the state and source that form the condition.
    statement.bind(1, static_cast<long long>(target));
    statement.bind(2, static_cast<long long>(stateId_));
    statement.bind(3, static_cast<long long>(source));
    // INSERT ... SELECT succeeds with no rows when the source frame has no mapping in this state;
    // the row count is the only sign of that.
    if (statement.execDML() != 1) throwForFile(std::runtime_error(failure + std::to_string(source) + "]"), file_);
    if (target == last) break;  // no overflow past the largest frame number
  }
}

void CalibrationWriterSqliteImpl::updateState(char const* sql, std::int64_t const* value) {
  CppSQLite3Statement statement = db_->compileStatement(sql);
  int parameter = 1;
  // With a value, it takes parameter 1 and the state Id parameter 2; without one, the state Id is
  // parameter 1. The SQL text has to match the form used.
  if (value != nullptr) statement.bind(parameter++, static_cast<long long>(*value));
  statement.bind(parameter, static_cast<long long>(stateId_));
  int const changed = statement.execDML();
  // The condition names a single state, so any other count means that this writer's state row is
  // missing.
  if (changed != 1) {
    throwForFile(std::runtime_error("Modified an unexpected number of rows: " + std::to_string(changed)), file_);
  }
}

std::int64_t CalibrationWriterSqliteImpl::addFrameMzTransformator(std::int64_t frame,
                                                                  qarn::calibration::ICalibrationTransformator const& transformator,
                                                                  bool fillGaps) {
  requireTransaction();
  // Frame 1 has no frames before it, so a request to fill gaps has no effect there.
  bool const fill = frame > 1 && fillGaps;
  // A negative number means that no frame has had its own calibration yet, so there is nothing to
  // copy into the gap.
  if (fill && current_.lastOwnMzFrame < 0) {
    throwForFile(std::runtime_error("Cannot fill frame gaps, missing calibrator for prior frame"), file_);
  }
  // The record first: a calibration that cannot be stored leaves no gap rows behind.
  std::optional<DigitizerConstants> digitizer;
  TrafoData const record = makeMzTrafoData(transformator, false, digitizer);
  if (digitizer) checkAndAddDigitizerConstants(*digitizer);
  if (fill) {
    // With own calibrations at 3 and now 7, frames 4 to 6 are copied from 3. If
    // cloneFrameMzTransformator has already filled up to 5, the larger number wins and only 6 is
    // copied, which avoids a second mapping for 4 and 5.
    copyMapping(MzMappingCopy, current_.lastOwnMzFrame, std::max(current_.lastOwnMzFrame, current_.lastFilledMzFrame) + 1,
                frame - 1, "Failed to clone frame mz transformator for source frame [");
  }
  // The frame number doubles as the calibration's Id, since each call stores a record of its own.
  // The mapping may precede the calibration row because foreign keys are not enforced.
  insertMapping(MzMapping, frame, frame);
  frameTable_->insert(stateId_, frame, record);
  // Needs one update per state; later frames skip it. After a rollback `current_` has the
  // committed value again, so the update is repeated if it was lost.
  if (!committed_.hasFrameCalibrators && !current_.hasFrameCalibrators) {
    updateState("UPDATE CalibrationState SET HasFrameCalibrators=1 WHERE Id=?", nullptr);
    current_.hasFrameCalibrators = true;
  }
  current_.lastOwnMzFrame = frame;
  return frame;
}

// Frames with identical blobs share one calibration row. A known blob returns its Id without
// touching the database; a new one is decoded and turned into a record before it is given an Id,
// so a failure there uses up no number.
std::int64_t CalibrationWriterSqliteImpl::mobilityIdFor(std::vector<unsigned char> const& blob) {
  if (auto const known = mobilityCache_.find(blob)) return *known;
  // Only a blob that reads back into a calibration gets an Id and a row.
  std::unique_ptr<qarn::calibration::tims::ITransformator> const transformator =
      qarn::calibration::tims::deserializeFromBlob(blob);
  TrafoData const record = makeMobTrafoData(*transformator);
  std::int64_t const id = mobilityCache_.getRampId(blob).first;
  try {
    mobilityTable_->insert(stateId_, id, record);
  } catch (...) {
    // Otherwise the next frame with this blob would be mapped to an Id that has no row.
    mobilityCache_.forget(blob);
    throw;
  }
  return id;
}

std::int64_t CalibrationWriterSqliteImpl::addMobilityTransformator(std::int64_t frame, std::vector<unsigned char> const& blob,
                                                                   bool fillGaps) {
  requireTransaction();
  bool const fill = frame > 1 && fillGaps;
  if (fill && current_.lastMobilityFrame < 0) {
    throwForFile(std::runtime_error("Cannot fill frame gaps, missing calibrator for prior frame"), file_);
  }
  // Comes before the gap is filled, so a blob that cannot be stored leaves no copied mappings
  // behind.
  std::int64_t const id = mobilityIdFor(blob);
  if (fill) {
    // With the last mobility at frame 2 and now 5, frames 3 and 4 take over the mapping of frame
    // 2. When the frames are adjacent the range is empty.
    copyMapping(MobilityMappingCopy, current_.lastMobilityFrame, current_.lastMobilityFrame + 1, frame - 1,
                "Failed to clone mobility transformator for source frame [");
  }
  insertMapping(MobilityMapping, frame, id);
  current_.lastMobilityFrame = frame;
  return id;
}

std::int64_t CalibrationWriterSqliteImpl::addMobilityTransformatorForAllFrames(std::vector<unsigned char> const& blob,
                                                                               std::int64_t numberOfFrames) {
  requireTransaction();
  std::int64_t const id = mobilityIdFor(blob);
  // One calibration row serves all frames; only the mapping has a row per frame. For zero frames
  // the calibration is still stored, without a mapping.
  for (std::int64_t frame = 1; frame <= numberOfFrames; ++frame) insertMapping(MobilityMapping, frame, id);
  current_.lastMobilityFrame = numberOfFrames;
  return id;
}

std::int64_t CalibrationWriterSqliteImpl::addReferenceMzTransformator(
    bool negative, qarn::calibration::ICalibrationTransformator const& transformator) {
  requireTransaction();
  // Fixed Ids, -1 for positive and -2 for negative polarity, so a second reference for the same
  // polarity in this state comes with the same Id again.
  std::int64_t const id = negative ? -2 : -1;
  std::optional<DigitizerConstants> digitizer;
  // Passing true applies the stricter reference rules: FTMS calibrations are refused, and
  // time-of-flight ones need as many correction factors as temperatures.
  TrafoData const record = makeMzTrafoData(transformator, true, digitizer);
  if (digitizer) checkAndAddDigitizerConstants(*digitizer);
  referenceTable_->insert(stateId_, id, record);
  // Only these two fixed column names are ever put into the statement text.
  updateState(negative ? "UPDATE CalibrationState SET NegativeReferenceCalibratorId=? WHERE Id=?"
                       : "UPDATE CalibrationState SET PositiveReferenceCalibratorId=? WHERE Id=?",
              &id);
  return id;
}

void CalibrationWriterSqliteImpl::cloneFrameMzTransformator(std::int64_t source, std::int64_t first, std::int64_t last) {
  requireTransaction();
  copyMapping(MzMappingCopy, source, first, last, "Failed to clone frame mz transformator for source frame [");
  // Tells addFrameMzTransformator how far the frames are already mapped. The last own frame stays
  // unchanged, so a remaining gap is still filled from that one and not from `source`.
  current_.lastFilledMzFrame = last;
}

void CalibrationWriterSqliteImpl::cloneMobilityTransformator(std::int64_t source, std::int64_t first, std::int64_t last) {
  requireTransaction();
  copyMapping(MobilityMappingCopy, source, first, last, "Failed to clone mobility transformator for source frame [");
}

}  // namespace qarn::io::calibration
