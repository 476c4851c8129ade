#pragma once

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qarn::logging::impl {

/// Device and inode of a file: what stays the same while a file is renamed.
struct LogFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(LogFileId const&) const = default;
};

/// Appends every line to one file; when the file on disk has grown past the size limit, the next
/// write first moves it to a numbered backup ("run.bak_3.log") and starts a new file.
/// Configured by the children "file-path" (required, with placeholders), "max-file-size",
/// "max-backups" and "rolling-type" ("reset-oldest" or "steady-rotate").
///
/// When the file at the configured path is no longer the one the sink writes to (removed or
/// renamed from outside), the size check notices it and opens the configured path anew.
class RollingFileSink final : public ISink {
public:
  enum class RollingType { resetOldest, steadyRotate };

  /// Creates missing folders and opens the file for appending; throws when that fails.
  explicit RollingFileSink(log_conf const& element);
  ~RollingFileSink() override;

  /// Size check, roll-over when needed, then the line; file trouble is reported, not thrown.
  void write(Event const& event) override;

  boost::filesystem::path getBackupPath(unsigned int index) const;

  std::string const& path() const { return filePath_; }
  std::int64_t maxFileSize() const { return maxFileSize_; }
  std::int32_t maxBackups() const { return maxBackups_; }
  RollingType rollingType() const { return rollingType_; }
  /// The error (an errno value) of the latest record that could not be written whole, 0 while
  /// every record was.
  int writeError() const { return writeError_.load(); }

private:
  void doCheckLogFileSize();
  void doRollOverSteadyRotate();
  void doRollOverResetOldest();
  void reopen();
  /// Opens `filePath_` for appending and notes which file that is.
  void openFile();
  /// The indices below `below` that have a backup file now, highest first; found by one look
  /// at the folder, so the cost follows the files there, not the configured number of backups.
  std::vector<std::uint32_t> existingBackups(std::uint32_t below, boost::system::error_code& ec) const;

  std::string filePath_;
  std::ofstream fileStream_;
  boost::optional<LogFileId> openedFile_;
  std::int64_t maxFileSize_;
  std::int32_t maxBackups_;
  std::uint32_t nextBackupIndex_ = 0;
  RollingType rollingType_ = RollingType::resetOldest;
  boost::mutex mutex_;
  std::atomic<int> writeError_{0};
};

}  // namespace qarn::logging::impl
