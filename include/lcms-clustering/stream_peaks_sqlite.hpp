#pragma once

#include <lcms-clustering/detail/throw_functions.hpp>

#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace qarn {

/// The clusters debug database: one table Peaks (ClusterId, Rt, K0, Mz, Intensity, PeakId,
/// ParentId) written with journaling and synchronous writes off inside one open transaction,
/// which the writer of the rows commits every 100000 rows and at the end.
///
/// The file is made by createFile: a fresh private folder (mkdtemp, mode 0700) below the given
/// folder and, inside it, a new file created exclusively (mkstemps, mode 0600) whose name ends
/// in "-clusters.sqlite". Nothing that existed before is opened, replaced or deleted; the
/// writer removes only the file and folder it made, and only when asked (discard).
template <class TMap>
class StreamPeaksSQlite {
public:
  static constexpr char const* nameSuffix = "-clusters.sqlite";

  StreamPeaksSQlite() = default;
  StreamPeaksSQlite(StreamPeaksSQlite const&) = delete;
  StreamPeaksSQlite& operator=(StreamPeaksSQlite const&) = delete;
  virtual ~StreamPeaksSQlite() = default;

  /// Creates the private folder and the empty database file below `parent` (the system's
  /// temporary folder when empty) and returns the file's path. Failures are logged at ERROR and
  /// thrown as std::runtime_error "StreamSQlite::Init() : " followed by the reason and the path.
  std::string createFile(std::string const& parent) {
    std::string base = parent;
    if (base.empty()) {
      std::error_code ec;
      base = std::filesystem::temp_directory_path(ec).string();
      if (ec) fail("no temporary folder: " + ec.message());
    }
    std::string folderTemplate = (std::filesystem::path(base) / "qarn-clusters-XXXXXX").string();
    std::vector<char> folder(folderTemplate.begin(), folderTemplate.end());
    folder.push_back('\0');
    if (::mkdtemp(folder.data()) == nullptr)
      fail("cannot create a private folder in " + base + ": " + std::strerror(errno));
    folder_ = folder.data();
    std::string const fileTemplate = folder_ + "/peaksXXXXXX" + nameSuffix;
    std::vector<char> file(fileTemplate.begin(), fileTemplate.end());
    file.push_back('\0');
    int const fd = ::mkstemps(file.data(), static_cast<int>(std::strlen(nameSuffix)));
    if (fd < 0) {
      int const error = errno;
      ::rmdir(folder_.c_str());
      folder_.clear();
      fail("cannot create a file in " + std::string(folder.data()) + ": " + std::strerror(error));
    }
    ::close(fd);
    file_ = file.data();
    return file_;
  }

  /// Opens the database at `path` (which must exist), sets the pragmas, creates the table and
  /// begins the first transaction; the row count starts at 0. A database error is logged at
  /// ERROR and thrown as std::runtime_error "StreamSQlite::Init() : " followed by its message.
  void Init(std::string const& path) {
    try {
      db_.open(path, CppSQLite3DB::OpenMode::ReadWrite);
      db_.execDML("PRAGMA journal_mode=OFF");
      db_.execDML("PRAGMA synchronous=OFF");
      CreateTables();
      db_.execDML("BEGIN TRANSACTION");
    } catch (CppSQLite3Exception const& e) {
      fail(e.what());
    }
    rows = 0;
  }

  void CreateTables() {
    db_.execDML(
        "CREATE TABLE Peaks ("
        "ClusterId INT,"
        "Rt REAL,"
        "K0 REAL,"
        "Mz REAL,"
        "Intensity REAL,"
        "PeakId INT,"
        "ParentId INT);");
  }

  /// Removes the file and the folder made by createFile (after a failed write).
  void discard() noexcept {
    try {
      db_.close();
    } catch (...) {
    }
    if (!file_.empty()) ::unlink(file_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    file_.clear();
    folder_.clear();
  }

  CppSQLite3DB& db() { return db_; }

  /// Rows written since Init.
  std::size_t rows = 0;

  /// The logger "qarn.algorithm.clustering.tims.io" of every writer. Tests may replace the
  /// handle while no writer is in use on another thread.
  static logging::Logger& logger() {
    static logging::Logger instance = logging::Logger::getLogger("qarn.algorithm.clustering.tims.io");
    return instance;
  }

private:
  [[noreturn]] void fail(std::string const& reason) {
    logging::LoggerStream(logger(), logging::Level::ERROR) << reason;
    algorithm::timsclustering::throwRuntime("StreamSQlite::Init() : " + reason);
  }

  CppSQLite3DB db_;
  std::string folder_;
  std::string file_;
};

}  // namespace qarn
