#include <calibration-writer/calibration_database.hpp>
#include <calibration-writer/damaged_calibration_database_error.hpp>
#include <calibration-writer/pending_calibration_states.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/write_all.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_exception.hpp>
#include <sqlite/cppsqlite3_query.hpp>
#include <sqlite/cppsqlite3_statement.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qarn::io::calibration {

namespace {

namespace fs = boost::filesystem;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr char const* kMarkerSuffix = ".pending";
constexpr char const* kMarkerHead = "pending calibration state 1";
/// How long removing a state waits for another connection's write lock: a stopped run must end
/// soon, and the marker keeps the state for the next run to remove.
constexpr int kBusyTimeoutMs = 5000;
/// The tables that hold a state's rows by its Id, those that refer to others first.
constexpr char const* kStateTables[] = {"FrameMzCalibrationMapping", "TimsCalibrationMapping", "FrameMzCalibration",
                                        "TimsCalibration",           "RefMzCalibration",       "DigitizerConstants",
                                        "LcMsLockMassCalibrationDiagnostic", "CalibrationInfo"};

qarn::logging::Logger& logger() {
  static qarn::logging::Logger instance = qarn::logging::Logger::getLogger("qarn.io.calibration.PendingCalibrationStates");
  return instance;
}

/// A state key as the writer makes them: 36 characters of hexadecimal digits and dashes.
bool isKey(std::string const& key) {
  return key.size() == 36 && std::all_of(key.begin(), key.end(), [](char c) {
           return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

/// What a marker says after its four lines once the run's result files are being committed: the
/// commit's journal. While that journal stands the commit is not final and the state goes with a
/// failed run; once it is gone the commit was final and the state stays with the results.
constexpr char const* kCommitPrefix = "outputs committed unless ";
/// Room kept for the removal of a state (beyond the marker's end, the marker's text unchanged):
/// a full disk must not keep a failed run's state. The database's size, and this on top.
constexpr long long kReserveMargin = 256 * 1024;
constexpr long long kReserveLimit = 4LL * 1024 * 1024;

struct Marker {
  std::string path;
  std::string key;
  bool createdFile = false;
  std::optional<long long> sequence;  // none: the table had no row for CalibrationState
  bool sequenceKnown = false;
  /// The journal of the commit of the run's result files, when the commit had begun.
  std::optional<std::string> journal;
  /// Whether the run's result files were committed, so that the state belongs to them.
  bool outputsCommitted() const {
    if (!journal) return false;
    boost::system::error_code ec;
    return fs::symlink_status(*journal, ec).type() == fs::file_not_found;
  }
};

template <class E>
[[noreturn]] void throwForFile(E const& error, std::string const& file) {
  QARN_THROW(boost::enable_error_info(error) << boost::errinfo_file_name(file));
}

/// The state sequence's value for CalibrationState as committed now, read through a connection
/// of its own (the writer's transaction is not visible to it); nothing known when it cannot be read.
std::pair<bool, std::optional<long long>> committedSequence(std::string const& file) {
  try {
    CppSQLite3DB db;
    db.setBusyTimeout(kBusyTimeoutMs);
    db.open(file, CppSQLite3DB::OpenMode::ReadOnly);
    if (!db.tableExists("sqlite_sequence")) return {true, std::nullopt};
    CppSQLite3Query query = db.execQuery("SELECT seq FROM sqlite_sequence WHERE name = 'CalibrationState'");
    if (query.eof()) return {true, std::nullopt};
    return {true, query.getInt64Field(0)};
  } catch (std::exception const&) {
    return {false, std::nullopt};
  }
}

std::optional<Marker> readMarker(std::string const& path, std::string const& keyOfName) {
  std::ifstream in(path, std::ios::binary);
  std::string head;
  std::string key;
  std::string created;
  std::string sequence;
  if (!std::getline(in, head) || head != kMarkerHead || !std::getline(in, key) || !std::getline(in, created) ||
      !std::getline(in, sequence)) {
    return std::nullopt;
  }
  if (key != keyOfName || !isKey(key) || (created != "0" && created != "1")) return std::nullopt;
  Marker marker{path, key, created == "1", std::nullopt, false, std::nullopt};
  // A complete fifth line (ended by its line break) names the commit's journal; a line cut short
  // by a kill is none, and the commit then had not got past its journal.
  std::string commit;
  if (std::getline(in, commit) && !in.eof() && commit.rfind(kCommitPrefix, 0) == 0 &&
      commit.size() > std::strlen(kCommitPrefix)) {
    marker.journal = commit.substr(std::strlen(kCommitPrefix));
  }
  if (sequence == "none") {
    marker.sequenceKnown = true;
  } else if (sequence != "unknown") {
    try {
      std::size_t used = 0;
      marker.sequence = std::stoll(sequence, &used);
      if (used != sequence.size()) return std::nullopt;
      marker.sequenceKnown = true;
    } catch (std::exception const&) {
      return std::nullopt;
    }
  }
  return marker;
}

/// The markers in `directory`, in name order; malformed ones are removed with a warning (a marker
/// is complete before its state is committed, so a malformed one names no committed state).
std::vector<Marker> markersIn(std::string const& directory) {
  std::vector<Marker> markers;
  boost::system::error_code ec;
  if (!fs::is_directory(directory, ec)) return markers;
  std::string const prefix = std::string(calibrationFileName) + ".";
  std::vector<std::string> names;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string const name = it->path().filename().string();
    std::size_t const n = std::strlen(kMarkerSuffix);
    if (name.size() > prefix.size() + n && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - n, n, kMarkerSuffix) == 0) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  for (std::string const& name : names) {
    std::string const path = (fs::path(directory) / name).string();
    std::string const key = name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(kMarkerSuffix));
    if (auto marker = readMarker(path, key)) {
      markers.push_back(*marker);
    } else {
      fs::remove(path, ec);
      LoggerStream(logger(), Level::WARN) << "Removed the malformed marker '" << path << "' of a calibration state";
    }
  }
  return markers;
}

/// Removes the state of `marker` from `file`; returns whether it was there and how many states remain.
std::pair<bool, long long> removeState(std::string const& file, Marker const& marker) {
  CppSQLite3DB db;
  db.setBusyTimeout(kBusyTimeoutMs);
  db.open(file, CppSQLite3DB::OpenMode::ReadWrite);
  checkCalibrationDatabaseIntact(db, file);
  db.execDML("BEGIN IMMEDIATE TRANSACTION");
  try {
    CppSQLite3Statement find = db.compileStatement("SELECT Id FROM CalibrationState WHERE Key = ?");
    find.bind(1, marker.key.c_str());
    CppSQLite3Query found = find.execQuery();
    bool const present = !found.eof();
    long long const id = present ? found.getInt64Field(0) : 0;
    found.finalize();
    find.finalize();
    if (present) {
      for (char const* table : kStateTables) {
        if (!db.tableExists(table)) continue;
        CppSQLite3Statement remove = db.compileStatement(std::string("DELETE FROM ") + table + " WHERE CalibrationState = ?");
        remove.bind(1, id);
        remove.execDML();
      }
      CppSQLite3Statement removeState = db.compileStatement("DELETE FROM CalibrationState WHERE Id = ?");
      removeState.bind(1, id);
      removeState.execDML();
      // The sequence goes back to its value before the state, unless a later state moved it on.
      if (marker.sequenceKnown && db.tableExists("sqlite_sequence")) {
        if (marker.sequence) {
          CppSQLite3Statement back =
              db.compileStatement("UPDATE sqlite_sequence SET seq = ? WHERE name = 'CalibrationState' AND seq = ?");
          back.bind(1, *marker.sequence);
          back.bind(2, id);
          back.execDML();
        } else {
          CppSQLite3Statement back = db.compileStatement("DELETE FROM sqlite_sequence WHERE name = 'CalibrationState' AND seq = ?");
          back.bind(1, id);
          back.execDML();
        }
      }
    }
    long long const remaining = db.execScalar("SELECT count(*) FROM CalibrationState");
    db.execDML("COMMIT TRANSACTION");
    return {present, remaining};
  } catch (...) {
    try {
      if (!db.IsAutoCommitOn()) db.execDML("ROLLBACK TRANSACTION");
    } catch (...) {
      // the connection's close rolls back
    }
    throw;
  }
}

/// Frees the room reserved beyond the end of the marker's text (see markCalibrationStatePending).
void releaseReserve(std::string const& markerPath) {
  int const fd = ::open(markerPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && static_cast<long long>(info.st_blocks) * 512 > info.st_size) {
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, info.st_size, kReserveLimit + kReserveMargin);
  }
  ::close(fd);
}

/// The size of a file, 0 without one.
long long sizeOf(std::string const& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

/// Whether this process has `file` open (its own locks are not seen by F_GETLK).
bool openHere(std::string const& file) {
  struct stat target {};
  if (::stat(file.c_str(), &target) != 0) return false;
  boost::system::error_code ec;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    struct stat info {};
    if (::stat(it->path().c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino) return true;
  }
  return static_cast<bool>(ec);
}

/// Whether a connection uses the write-ahead log whose shared-memory file is `shm`: one of this
/// process has it or the log open, or another process holds SQLite's lock on it (the byte every
/// connection to the database keeps a shared lock on).
bool sharedMemoryInUse(std::string const& shm, std::string const& wal) {
  if (openHere(shm) || openHere(wal)) return true;
  int const fd = ::open(shm.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 128;  // SQLite's "dead man switch" byte: past the eight lock bytes from 120
  lock.l_len = 1;
  bool const inUse = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
  ::close(fd);
  return inUse;
}

void removeDatabaseFile(std::string const& file) {
  boost::system::error_code ec;
  fs::remove(file, ec);
  if (ec) throwForFile(std::runtime_error("Couldn't remove the calibration file " + file + ": " + ec.message()), file);
  for (char const* suffix : {"-wal", "-shm", "-journal"}) fs::remove(file + suffix, ec);
}

}  // namespace

std::string markCalibrationStatePending(std::string const& calibrationFile, std::string const& key, bool createdFile) {
  if (!isKey(key)) throwForFile(std::logic_error("Not a calibration state key: '" + key + "'"), calibrationFile);
  auto const [known, sequence] = committedSequence(calibrationFile);
  std::string const marker = calibrationFile + "." + key + kMarkerSuffix;
  std::string text = std::string(kMarkerHead) + "\n" + key + "\n" + (createdFile ? "1" : "0") + "\n" +
                     (!known ? std::string("unknown") : sequence ? std::to_string(*sequence) : std::string("none")) + "\n";
  int const fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    throwForFile(std::runtime_error("Couldn't write the marker '" + marker + "' of the new calibration state: " +
                                    std::strerror(errno)),
                 calibrationFile);
  }
  int error = qarn::sys::writeAll(fd, text);
  // Room for the removal of the state, should the disk be full by then; without it (no room now,
  // or a file system that keeps none) the removal may still find some.
  if (error == 0) {
    long long const reserve = std::min(kReserveLimit, sizeOf(calibrationFile) + sizeOf(calibrationFile + "-wal")) + kReserveMargin;
    ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(text.size()), reserve);
  }
  // On disk before the state's commit: a kill after the commit finds the marker.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(marker.c_str());
    throwForFile(std::runtime_error("Couldn't write the marker '" + marker + "' of the new calibration state: " +
                                    std::strerror(error)),
                 calibrationFile);
  }
  return marker;
}

std::size_t discardPendingCalibrationStates(std::string const& directory) {
  std::string const file = getCalibrationFile(directory);
  std::size_t removed = 0;
  for (Marker const& marker : markersIn(directory)) {
    boost::system::error_code ec;
    if (marker.outputsCommitted()) {
      // The run's result files were committed: its state is theirs and stays.
      fs::remove(marker.path, ec);
      LoggerStream(logger(), Level::INFO) << "Kept the calibration state " << marker.key << " in " << file
                                          << ": the results of its run were committed";
      continue;
    }
    releaseReserve(marker.path);
    if (fs::exists(file, ec)) {
      std::pair<bool, long long> outcome;
      try {
        outcome = removeState(file, marker);
      } catch (std::exception const& e) {
        throwForFile(std::runtime_error("Couldn't remove the calibration state " + marker.key + " of a run that did not complete from " +
                                        file + ": " + e.what()),
                     file);
      }
      if (outcome.first) {
        ++removed;
        LoggerStream(logger(), Level::WARN) << "Removed the calibration state " << marker.key << " from " << file
                                            << ": it was written by a run that did not complete";
      }
      if (marker.createdFile && outcome.second == 0) removeDatabaseFile(file);
    }
    fs::remove(marker.path, ec);
  }
  return removed;
}

void notePendingCalibrationStatesCommitting(std::string const& directory, std::string const& journal) {
  if (journal.empty() || journal.find('\n') != std::string::npos) {
    QARN_THROW(std::logic_error("Not a commit journal to note in a calibration marker: '" + journal + "'"));
  }
  for (Marker const& marker : markersIn(directory)) {
    int const fd = ::open(marker.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    std::string const line = std::string(kCommitPrefix) + journal + "\n";
    int error = fd < 0 ? errno : qarn::sys::writeAll(fd, line);
    if (fd >= 0 && error == 0 && ::fsync(fd) != 0) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      throwForFile(std::runtime_error("Couldn't note the commit of the results in the marker '" + marker.path +
                                      "': " + std::strerror(error)),
                   marker.path);
    }
  }
}

void closeCalibrationDatabase(std::string const& directory) {
  std::string const file = getCalibrationFile(directory);
  std::string const wal = file + "-wal";
  std::string const shm = file + "-shm";
  boost::system::error_code ec;
  if (!fs::exists(wal, ec) && !fs::exists(shm, ec)) return;
  if (!fs::exists(file, ec)) return;
  // The last connection to close checkpoints the log and removes both companions.
  try {
    CppSQLite3DB db;
    db.setBusyTimeout(0);
    db.open(file, CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (std::exception const& e) {
    LoggerStream(logger(), Level::DEBUG) << "No checkpoint of " << file << ": " << e.what();
  }
  // A log that holds nothing (as one left by a connection that met a full disk), with no other
  // connection on it, is nothing but a leftover.
  if (fs::exists(wal, ec) && sizeOf(wal) == 0 && !sharedMemoryInUse(shm, wal)) {
    fs::remove(wal, ec);
    if (!ec) fs::remove(shm, ec);
  }
}

std::size_t keepPendingCalibrationStates(std::string const& directory) {
  std::size_t kept = 0;
  for (Marker const& marker : markersIn(directory)) {
    boost::system::error_code ec;
    if (fs::remove(marker.path, ec)) ++kept;
  }
  return kept;
}

}  // namespace qarn::io::calibration
