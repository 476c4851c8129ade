#pragma once

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/filesystem/path.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <fstream>
#include <string>

namespace qarn::logging::impl {

/// Appends every line to one file; when the file on disk has grown past the size limit, the next
/// write first moves it to a numbered backup ("run.bak_3.log") and starts a new file.
/// Configured by the children "file-path" (required, with placeholders), "max-file-size",
/// "max-backups" and "rolling-type" ("reset-oldest" or "steady-rotate").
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

private:
  void doCheckLogFileSize();
  void doRollOverSteadyRotate();
  void doRollOverResetOldest();
  void reopen();

  std::string filePath_;
  std::ofstream fileStream_;
  std::int64_t maxFileSize_;
  std::int32_t maxBackups_;
  std::uint32_t nextBackupIndex_ = 0;
  RollingType rollingType_ = RollingType::resetOldest;
  boost::mutex mutex_;
};

}  // namespace qarn::logging::impl
