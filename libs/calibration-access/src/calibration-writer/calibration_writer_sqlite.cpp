#include <calibration-writer/calibration_writer_sqlite.hpp>

#include "calibration_writer_sqlite_impl.hpp"

#include <calibration-writer/calibration_database.hpp>
#include <tims-calibration/transformator_blob.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/sys/regular_file.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace qarn::io::calibration {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr int sqliteConstraint = 19;

/// The log texts of one public operation.
struct ErrorTexts {
  char const* databasePrefix;
  char const* otherPrefix;
  char const* unknown;
};

constexpr ErrorTexts referenceTexts{"CppSQLite error adding reference transformator: ", "Error adding reference transformator: ",
                                    "Unknown error adding reference transformator."};
constexpr ErrorTexts frameTexts{"CppSQLite error adding frame mz and mobility transformators: ",
                                "Error adding frame transformator: ", "Unknown error adding frame transformator."};
constexpr ErrorTexts mobilityTexts{"CppSQLite error adding mobility transformator: ", "Error adding mobility transformator: ",
                                   "Unknown error adding mobility transformator."};

/// Adds the file path to an error of the project's throw routine that does not name a file yet.
void attachFile(std::exception& error, std::string const& file) {
  if (auto* info = dynamic_cast<boost::exception*>(&error); info && !boost::get_error_info<boost::errinfo_file_name>(*info)) {
    *info << boost::errinfo_file_name(file);
  }
}

/// Runs `operation`, attaching the file path to its errors.
template <class F>
decltype(auto) withFile(std::string const& file, F&& operation) {
  try {
    return std::forward<F>(operation)();
  } catch (std::exception& e) {
    attachFile(e, file);
    throw;
  }
}

/// Runs a frame or reference operation: database errors are logged and code 19 becomes
/// `constraintText`, other errors are logged and passed on.
template <class F>
decltype(auto) guarded(qarn::logging::Logger& logger, std::string const& file, ErrorTexts const& texts,
                       std::string const& constraintText, F&& operation) {
  try {
    return std::forward<F>(operation)();
  } catch (CppSQLite3Exception const& e) {
    LoggerStream(logger, Level::ERROR) << texts.databasePrefix << e.what();
    if (e.errorCode() == sqliteConstraint) {
      QARN_THROW(boost::enable_error_info(std::runtime_error(constraintText)) << boost::errinfo_file_name(file));
    }
    throw;
  } catch (std::exception& e) {
    LoggerStream(logger, Level::ERROR) << texts.otherPrefix << e.what();
    attachFile(e, file);
    throw;
  } catch (...) {
    LoggerStream(logger, Level::ERROR) << texts.unknown;
    throw;
  }
}

/// Creates `path` empty unless something exists there: true when this call created it.
bool createIfMissing(std::string const& path) {
  // "x": fails when the file exists, so a file that appeared since any earlier look is never taken
  // for one of ours.
  if (std::FILE* created = std::fopen(path.c_str(), "wbx")) {
    std::fclose(created);
    return true;
  }
  int const error = errno;
  if (error == EEXIST) return false;
  QARN_THROW(boost::enable_error_info(std::runtime_error("Unable to create calibration file " + path + ": " +
                                                         std::strerror(error)))
             << boost::errinfo_file_name(path));
}

}  // namespace

CalibrationWriterSqlite::CalibrationWriterSqlite(std::string const& directory, std::string const& source,
                                                 CalibrationWriterOptions const& options)
    : logger_(qarn::logging::Logger::getLogger("qarn.io.calibration.CalibrationWriterSqlite")),
      directory_(directory),
      file_(qarn::io::calibration::getCalibrationFile(directory)) {
  boost::system::error_code error;
  boost::filesystem::file_status const status = boost::filesystem::status(directory_, error);
  if (error || status.type() == boost::filesystem::file_not_found) {
    QARN_THROW(boost::enable_error_info(std::runtime_error("Specified analysis directory does not exist."))
               << boost::errinfo_file_name(directory_));
  }
  if (status.type() != boost::filesystem::directory_file) {
    QARN_THROW(boost::enable_error_info(std::runtime_error("Specified analysis directory is not a directory."))
               << boost::errinfo_file_name(directory_));
  }
  newFile_ = createIfMissing(file_);
  // A FIFO, a device or a directory in its place would block the open or never end a read.
  if (std::string const why = qarn::sys::notARegularFile(file_); !why.empty()) {
    QARN_THROW(boost::enable_error_info(std::runtime_error(file_ + " is not a regular file: " + why))
               << boost::errinfo_file_name(file_));
  }
  // A file this writer created stays when the constructor fails: it is then at most a calibration
  // database without states, which later writers take as it is.
  impl_ = withFile(file_, [&] { return std::make_unique<CalibrationWriterSqliteImpl>(file_, source, options.busyTimeoutMs,
                                                                                        options.stopRequested);
  });
}

CalibrationWriterSqlite::~CalibrationWriterSqlite() {
  // A file this writer created and never committed to is removed while the writer still holds the
  // write lock, so that a writer waiting for the lock finds it gone instead of writing into it.
  bool removed = false;
  if (newFile_) {
    if (impl_->holdsOtherStates()) {
      LoggerStream(logger_, Level::WARN) << "Calibration file " << boost::filesystem::path(file_)
                                         << " was created by this writer but holds states of other writers; it is kept";
    } else {
      removed = removeCreatedFile();
    }
  }
  if (impl_->insideTransaction()) {
    try {
      impl_->rollbackTransaction(true);
    } catch (std::exception const& e) {
      LoggerStream(logger_, Level::ERROR) << "Final rollback of calibration file " << boost::filesystem::path(file_)
                                          << " failed: " << e.what();
    } catch (...) {
      LoggerStream(logger_, Level::ERROR) << "Final rollback of calibration file " << boost::filesystem::path(file_)
                                          << " failed.";
    }
  }
  impl_.reset();
  if (removed) removeLeftovers();
}

bool CalibrationWriterSqlite::removeCreatedFile() noexcept {
  boost::system::error_code error;
  boost::filesystem::remove(file_, error);
  if (error) {
    LoggerStream(logger_, Level::ERROR) << "Unable to delete calibration file " << boost::filesystem::path(file_)
                                        << ", but no data has been written. Reason " << error.message();
    return false;
  }
  return true;
}

void CalibrationWriterSqlite::removeLeftovers() noexcept {
  // SQLite keeps the write-ahead log and shared-memory files of a database file that was removed
  // while open. They belong to the removed file unless a new one has been made at the path since.
  boost::system::error_code error;
  if (boost::filesystem::status(file_, error).type() != boost::filesystem::file_not_found) return;
  for (char const* suffix : {"-wal", "-shm", "-journal"}) {
    boost::filesystem::path const leftover(file_ + suffix);
    if (!boost::filesystem::remove(leftover, error) && error && error != boost::system::errc::no_such_file_or_directory) {
      LoggerStream(logger_, Level::ERROR) << "Unable to delete " << leftover << ", but no data has been written. Reason "
                                          << error.message();
    }
  }
}

void CalibrationWriterSqlite::setEssentialCalibrationInformation(bool negative, EssentialCalibrationInformation const& info) {
  withFile(file_, [&] { impl_->setEssentialCalibrationInformation(negative, info); });
}

void CalibrationWriterSqlite::addCalibrationInformation(bool negative, std::string const& key, std::string const& value) {
  withFile(file_, [&] { impl_->addCalibrationInformation(negative, key, value); });
}

void CalibrationWriterSqlite::addLockMassDiagnostics(LockMassCalibrationDiagnostic const& diagnostic) {
  withFile(file_, [&] { impl_->addLockMassDiagnostics(diagnostic); });
}

void CalibrationWriterSqlite::addFrameTransformator(std::int64_t frame, qarn::calibration::ICalibrationTransformator const& mz,
                                                    bool fillGaps) {
  guarded(logger_, file_, frameTexts, "Transformator already set for id " + std::to_string(frame),
          [&] { impl_->addFrameMzTransformator(frame, mz, fillGaps); });
}

void CalibrationWriterSqlite::addFrameTransformators(std::int64_t frame, qarn::calibration::ICalibrationTransformator const& mz,
                                                     qarn::calibration::tims::ITransformator const& mobility, bool fillGaps) {
  guarded(logger_, file_, frameTexts, "Transformator already set for id " + std::to_string(frame), [&] {
    std::vector<unsigned char> const blob = qarn::calibration::tims::serializeToBlob(mobility);
    impl_->addFrameMzTransformator(frame, mz, fillGaps);
    impl_->addMobilityTransformator(frame, blob, fillGaps);
  });
}

void CalibrationWriterSqlite::addMobilityTransformatorForFrame(std::int64_t frame,
                                                               qarn::calibration::tims::ITransformator const& mobility,
                                                               bool fillGaps) {
  guarded(logger_, file_, mobilityTexts, "Transformator already set for id " + std::to_string(frame), [&] {
    impl_->addMobilityTransformator(frame, qarn::calibration::tims::serializeToBlob(mobility), fillGaps);
  });
}

void CalibrationWriterSqlite::addMobilityTransformatorForAllFrames(qarn::calibration::tims::ITransformator const& mobility,
                                                                   std::int64_t numberOfFrames) {
  guarded(logger_, file_, mobilityTexts,
          "Mobility transformator already set for an Id in (1, " + std::to_string(numberOfFrames) + ")", [&] {
            impl_->addMobilityTransformatorForAllFrames(qarn::calibration::tims::serializeToBlob(mobility), numberOfFrames);
          });
}

std::int64_t CalibrationWriterSqlite::addReferenceTransformator(bool negative,
                                                                qarn::calibration::ICalibrationTransformator const& mz) {
  return guarded(logger_, file_, referenceTexts, "Transformator already set for this polarity",
                 [&] { return impl_->addReferenceMzTransformator(negative, mz); });
}

void CalibrationWriterSqlite::cloneFrameMzTransformator(std::int64_t source, std::int64_t first, std::int64_t last) {
  withFile(file_, [&] { impl_->cloneFrameMzTransformator(source, first, last); });
}

void CalibrationWriterSqlite::cloneMobilityTransformator(std::int64_t source, std::int64_t first, std::int64_t last) {
  withFile(file_, [&] { impl_->cloneMobilityTransformator(source, first, last); });
}

void CalibrationWriterSqlite::commitTransaction() {
  withFile(file_, [&] {
    impl_->commitTransaction();
    newFile_ = false;
    impl_->beginTransaction();
  });
}

void CalibrationWriterSqlite::rollbackTransaction() {
  withFile(file_, [&] {
    impl_->rollbackTransaction(false);
    impl_->beginTransaction();
  });
}

std::string CalibrationWriterSqlite::getCalibrationStateId() const {
  return impl_->getCalibrationStateId();
}

}  // namespace qarn::io::calibration
