#include "rolling_file_sink.hpp"

#include "path_placeholders.hpp"
#include "size_text.hpp"

#include <qarn/logging/status.hpp>
#include <qarn/sys/filesystem.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/throw_exception.hpp>

#include <sys/time.h>

#include <cerrno>

namespace qarn::logging::impl {

namespace fs = boost::filesystem;
namespace sys = boost::system;

namespace {

long long millisecondsSinceEpoch() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Removes the file of a backup slot; if that fails, renames it aside with a milliseconds suffix.
void deleteOrSetAside(fs::path const& slot, sys::error_code& ec) {
  fs::remove(slot, ec);
  if (!ec) return;
  QARN_LOG_STATUS_FMT(Status::ERROR, "Error when trying to delete old log file: %s\n", slot.string().c_str());
  fs::path aside = slot.string() + std::to_string(millisecondsSinceEpoch());
  fs::rename(slot, aside, ec);
  if (!ec) QARN_LOG_STATUS_FMT(Status::WARN, "So we rename it to filename: %s\n", aside.string().c_str());
  else QARN_LOG_STATUS(Status::ERROR, "And we also cannot rename it!\n");
}

}  // namespace

RollingFileSink::RollingFileSink(log_conf const& element)
    : maxFileSize_(RollingFileLimits::defaultMaxFileSize), maxBackups_(RollingFileLimits::defaultMaxBackups) {
  filePath_ = element.get<std::string>("file-path");
  expand_variables(filePath_);
  // A relative path (a plain file name included) names the file in the working directory of
  // this moment; it is made absolute so that the size checks and roll-overs keep working on
  // that same file when the directory changes later.
  filePath_ = fs::absolute(filePath_).string();
  fs::create_directories(fs::path(filePath_).parent_path());
  fileStream_.open(filePath_, std::ios::out | std::ios::app);
  if (!fileStream_.is_open())
    BOOST_THROW_EXCEPTION(fs::filesystem_error("Failed to open file for writing", fs::path(filePath_),
                                               sys::error_code(EIO, sys::generic_category())));
  if (auto size = element.get_optional<std::string>("max-file-size")) maxFileSize_ = parseMaxFileSize(*size);
  if (auto backups = element.get_optional<std::string>("max-backups")) maxBackups_ = parseMaxBackups(*backups);
  if (auto type = element.get_optional<std::string>("rolling-type")) {
    if (*type == "steady-rotate") rollingType_ = RollingType::steadyRotate;
    else if (*type == "reset-oldest") rollingType_ = RollingType::resetOldest;
    else QARN_LOG_STATUS_FMT(Status::WARN, "Invalid rolling-type provided: %s\n", type->c_str());
  }
}

RollingFileSink::~RollingFileSink() = default;

fs::path RollingFileSink::getBackupPath(unsigned int index) const {
  fs::path p(filePath_);
  std::string ext = p.extension().string();
  p.replace_extension(".bak_" + std::to_string(index) + ext);
  return p;
}

void RollingFileSink::write(Event const& event) {
  boost::lock_guard<boost::mutex> lock(mutex_);
  doCheckLogFileSize();
  if (fileStream_.is_open()) {
    fileStream_.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
    fileStream_.flush();
  } else {
    output_message(Status::ERROR, event.text.c_str());
  }
}

void RollingFileSink::doCheckLogFileSize() {
  if (maxFileSize_ == 0) return;
  sys::error_code ec;
  auto size = fs::file_size(filePath_, ec);
  if (ec || size <= static_cast<std::uintmax_t>(maxFileSize_)) return;
  if (rollingType_ == RollingType::steadyRotate) doRollOverSteadyRotate();
  else doRollOverResetOldest();
}

void RollingFileSink::reopen() {
  fileStream_.clear();
  fileStream_.open(filePath_, std::ios::out | std::ios::app);
  if (!fileStream_.is_open())
    QARN_LOG_STATUS_FMT(Status::ERROR,
                        "Failed to open file for writing: %s\nFalling back to output into error channel instead\n",
                        filePath_.c_str());
}

void RollingFileSink::doRollOverSteadyRotate() {
  sys::error_code ec;
  auto abort = [&] {
    QARN_LOG_STATUS_FMT(Status::ERROR,
                        "Failed to rotate: %s\nThe original file will still be used regardless of file size excess.\n",
                        filePath_.c_str());
  };
  fs::path oldest = getBackupPath(static_cast<unsigned>(maxBackups_ - 1));
  if (qarn::sys::fileExists(oldest, ec)) deleteOrSetAside(oldest, ec);
  if (ec) return abort();
  for (int i = maxBackups_ - 2; i >= 0; --i) {
    fs::path from = getBackupPath(static_cast<unsigned>(i));
    if (qarn::sys::fileExists(from, ec)) {
      fs::path to = getBackupPath(static_cast<unsigned>(i + 1));
      fs::rename(from, to, ec);
      if (ec)
        QARN_LOG_STATUS_FMT(Status::ERROR, "Error when trying to rename log file: %s to %s\n", from.string().c_str(),
                            to.string().c_str());
    }
    if (ec) return abort();
  }
  fileStream_.close();
  fs::path first = getBackupPath(0);
  fs::rename(filePath_, first, ec);
  if (ec)
    QARN_LOG_STATUS_FMT(Status::ERROR, "Error when trying to rename log file: %s to %s\n", filePath_.c_str(),
                        first.string().c_str());
  reopen();
}

void RollingFileSink::doRollOverResetOldest() {
  sys::error_code ec;
  fs::path target = getBackupPath(nextBackupIndex_);
  if (qarn::sys::fileExists(target, ec)) deleteOrSetAside(target, ec);
  fileStream_.close();
  fs::rename(filePath_, target, ec);
  if (ec) QARN_LOG_STATUS(Status::ERROR, "Error when trying to rename log file to backup one.\n");
  reopen();
  nextBackupIndex_ = (nextBackupIndex_ + 1) % static_cast<std::uint32_t>(maxBackups_);
}

}  // namespace qarn::logging::impl
