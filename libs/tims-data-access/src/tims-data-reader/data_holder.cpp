#include <tims-data-reader/data_holder.hpp>

#include "store_integrity.hpp"

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/sys/regular_file.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qarn::io::tims {

namespace fs = boost::filesystem;

namespace {

[[noreturn]] void fileError(const std::string& message, const std::string& path) {
  QARN_THROW(boost::enable_error_info(std::runtime_error(message)) << FilePathInfo(path));
}

/// Whether SQLite would use a write-ahead log for the database at `path`: a "-wal" file lies
/// beside it, or its header marks it as a WAL database (bytes 18 and 19 are 2). Even a read-only
/// connection then creates the log's shared-memory file ("-shm") beside the store, and may
/// replay a log into it.
bool walInPlay(const std::string& path) {
  // Anything under the log's name counts, also a link that names no file.
  boost::system::error_code ec;
  const fs::file_type wal = fs::symlink_status(path + "-wal", ec).type();
  if (wal != fs::file_not_found && wal != fs::status_error) return true;
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  in.read(header, sizeof header);
  return in.gcount() == static_cast<std::streamsize>(sizeof header) && (header[18] == 2 || header[19] == 2);
}

/// The SQLite URI that opens `path` read-only as an immutable file: SQLite then neither reads nor
/// creates a write-ahead log or its shared-memory file beside it, and takes no locks, so that a
/// reader changes nothing in the acquisition (a stray or damaged "-wal" file beside the store is
/// left as it is). Every byte outside the unreserved characters and '/' is percent-encoded, so
/// that no character of the path reads as a URI parameter.
std::string immutableUri(const std::string& path) {
  static const char* const hex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 0xF];
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

DataHolder::DataHolder(const fs::path& analysisDirectory, bool isTdf)
    : db_(std::make_shared<CppSQLite3DB>()), isTdf_(isTdf) {
  // status() reports a missing path (also behind a component that is not a directory) as "not
  // found" and throws for every other file-system error.
  const fs::file_status status = fs::status(analysisDirectory);
  if (!fs::exists(status)) fileError("Specified analysis directory does not exist.", analysisDirectory.string());
  if (!fs::is_directory(status)) fileError("Specified path is not a directory.", analysisDirectory.string());

  databasePath_ = (analysisDirectory / (isTdf ? "analysis.tdf" : "analysis.tsf")).string();
  binaryPath_ = (analysisDirectory / (isTdf ? "analysis.tdf_bin" : "analysis.tsf_bin")).string();
  // A FIFO, a device, a directory or a symbolic-link loop in place of a file would block the open,
  // never end a read or name no file.
  for (std::string const* path : {&databasePath_, &binaryPath_}) {
    std::string const why = qarn::sys::notARegularFile(*path);
    if (why == "it does not exist") fileError(*path + " doesn't exist.", *path);
    if (!why.empty()) fileError(*path + " is not a regular file: " + why + ".", *path);
  }

  withFilePath(databasePath_, [&] {
    // Where a write-ahead log is in play the store is opened as an immutable file (what the log
    // holds is not read); else as an ordinary read-only database, which sees what another
    // connection commits while it is open.
    if (walInPlay(databasePath_)) {
      db_->open_v2(immutableUri(databasePath_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    } else {
      db_->open(databasePath_, CppSQLite3DB::OpenMode::ReadOnly);
    }
    db_->execDML("PRAGMA busy_timeout=15000");
    checkStoreIntact(*db_, databasePath_);
    // A table replaced by a view could run a query without end: the store is read from tables only.
    db_->refuseViews();
    schemaMajor_ = cppsqlite::simpleCheckedQuery<int>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'");
    schemaMinor_ = cppsqlite::simpleCheckedQuery<int>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'");
    if (schemaMajor_ > 3) {
      QARN_THROW(std::runtime_error("TDF schema version " + std::to_string(schemaMajor_) + "." +
                                    std::to_string(schemaMinor_) + " not supported."));
    }
  });

  // Opened without blocking, so that a FIFO put in the file's place since it was looked at above
  // cannot hang the run: the stream then opens the file that descriptor holds, a regular file.
  const int fd = ::open(binaryPath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) fileError("Can't open file: " + binaryPath_ + " for reading.", binaryPath_);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular) {
    stream_.open("/proc/self/fd/" + std::to_string(fd), std::ios::in | std::ios::binary);
    // Without /proc the path is opened again: it named a regular file a moment ago.
    if (!stream_.is_open()) stream_.open(binaryPath_, std::ios::in | std::ios::binary);
  }
  ::close(fd);
  if (!regular) fileError(binaryPath_ + " is not a regular file: " + qarn::sys::notARegularFile(binaryPath_) + ".", binaryPath_);
  if (!stream_.is_open()) fileError("Can't open file: " + binaryPath_ + " for reading.", binaryPath_);
}

template <class T>
T DataHolder::getGlobalMetadatumRequired(const std::string& key) const {
  return withFilePath(databasePath_, [&] {
    return cppsqlite::simpleCheckedQuery<T>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key=?", {key});
  });
}

template bool DataHolder::getGlobalMetadatumRequired<bool>(const std::string&) const;
template int DataHolder::getGlobalMetadatumRequired<int>(const std::string&) const;

}  // namespace qarn::io::tims
