#pragma once

#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <cstddef>
#include <string>

namespace qarn {

/// The clusters debug database: one table Peaks (ClusterId, Rt, K0, Mz, Intensity, PeakId,
/// ParentId) written with journaling and synchronous writes off inside one open transaction,
/// which the writer of the rows commits every 100000 rows and at the end.
///
/// The file is made by createFile: a fresh private folder (mkdtemp, mode 0700) below the given
/// folder and, inside it, a new file created exclusively (mkstemps, mode 0600) whose name ends
/// in "-clusters.sqlite". Nothing that existed before is opened, replaced or deleted; the
/// writer removes only the file and folder it made, and only when asked (discard).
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
  std::string createFile(std::string const& parent);

  /// Opens the database at `path` (which must exist), sets the pragmas, creates the table and
  /// begins the first transaction; the row count starts at 0. A database error is logged at
  /// ERROR and thrown as std::runtime_error "StreamSQlite::Init() : " followed by its message.
  void Init(std::string const& path);

  void CreateTables();

  /// Removes the file and the folder made by createFile (after a failed write).
  void discard() noexcept;

  CppSQLite3DB& db() { return db_; }

  /// Rows written since Init.
  std::size_t rows = 0;

  /// The logger "qarn.algorithm.clustering.tims.io" of every writer. Tests may replace the
  /// handle while no writer is in use on another thread.
  static logging::Logger& logger();

private:
  [[noreturn]] void fail(std::string const& reason);

  CppSQLite3DB db_;
  std::string folder_;
  std::string file_;
};

}  // namespace qarn
