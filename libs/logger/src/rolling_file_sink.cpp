/*
 * Appends records to one file and moves that file to a numbered backup once it has outgrown its
 * limit. Each write takes the mutex, checks the file on disk, rolls over or reopens if needed, and
 * then writes and flushes the record. Both roll-over styles end in reopen, which opens the
 * configured path again and refreshes the remembered file identity. The helpers below write take
 * no lock themselves and rely on the one that write holds.
 */
#include "rolling_file_sink.hpp"

#include "path_placeholders.hpp"
#include "size_text.hpp"

#include <qarn/logging/status.hpp>
#include <qarn/sys/filesystem.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/throw_exception.hpp>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace qarn::logging::impl {

namespace fs = boost::filesystem;
namespace sys = boost::system;

namespace {

// Device and inode together identify a file, so a different file at the same path compares
// unequal.
LogFileId idOf(struct stat const& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

long long millisecondsSinceEpoch() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Removes the file of a backup slot; if that fails, renames it aside with a milliseconds suffix.
void deleteOrSetAside(fs::path const& slot, sys::error_code& ec) {
  // Removing a missing file is not an error for this overload, so only a real failure goes on to
  // the rename.
  fs::remove(slot, ec);
  if (!ec) return;
  QARN_LOG_STATUS_FMT(Status::ERROR, "Error when trying to delete old log file: %s\n", slot.string().c_str());
  fs::path aside = slot.string() + std::to_string(millisecondsSinceEpoch());
  // The rename overwrites ec, so a slot that was set aside counts as success for the caller, and
  // ec stays set only when the slot is still occupied.
  fs::rename(slot, aside, ec);
  if (!ec) QARN_LOG_STATUS_FMT(Status::WARN, "So we rename it to filename: %s\n", aside.string().c_str());
  else QARN_LOG_STATUS(Status::ERROR, "And we also cannot rename it!\n");
}

}  // namespace

RollingFileSink::RollingFileSink(log_conf const& element)
    : maxFileSize_(RollingFileLimits::defaultMaxFileSize), maxBackups_(RollingFileLimits::defaultMaxBackups) {
  // This child is required: get throws when it is absent, whereas the optional children below keep
  // their defaults.
  filePath_ = element.get<std::string>("file-path");
  expand_variables(filePath_);
  // A relative path (a plain file name included) names the file in the working directory of
  // this moment; it is made absolute so that the size checks and roll-overs keep working on
  // that same file when the directory changes later.
  filePath_ = fs::absolute(filePath_).string();
  fs::create_directories(fs::path(filePath_).parent_path());
  openFile();
  if (!fileStream_.is_open())
    BOOST_THROW_EXCEPTION(fs::filesystem_error("Failed to open file for writing", fs::path(filePath_),
                                               sys::error_code(EIO, sys::generic_category())));
  if (auto size = element.get_optional<std::string>("max-file-size")) maxFileSize_ = parseMaxFileSize(*size);
  if (auto backups = element.get_optional<std::string>("max-backups")) maxBackups_ = parseMaxBackups(*backups);
  if (auto type = element.get_optional<std::string>("rolling-type")) {
    // An unknown type is only reported, and the member's default, resetOldest, stays in force.
    if (*type == "steady-rotate") rollingType_ = RollingType::steadyRotate;
    else if (*type == "reset-oldest") rollingType_ = RollingType::resetOldest;
    else QARN_LOG_STATUS_FMT(Status::WARN, "Invalid rolling-type provided: %s\n", type->c_str());
  }
}

RollingFileSink::~RollingFileSink() = default;

// The index goes between stem and extension: "run.log" with index 3 gives "run.bak_3.log", and a
// plain "run" gives "run.bak_3". existingBackups depends on this exact form.
fs::path RollingFileSink::getBackupPath(unsigned int index) const {
  fs::path p(filePath_);
  std::string ext = p.extension().string();
  p.replace_extension(".bak_" + std::to_string(index) + ext);
  return p;
}

void RollingFileSink::write(Event const& event) {
  boost::lock_guard<boost::mutex> lock(mutex_);
  // The check comes before the write and ignores the size of the new record, so a file may pass
  // the limit by the record that crosses it. The next write then rolls it over.
  doCheckLogFileSize();
  if (fileStream_.is_open()) {
    // Cleared so that a value left by an earlier call is not mistaken for the cause of this
    // failure. If the stream fails without setting errno, EIO is stored instead.
    errno = 0;
    fileStream_.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
    fileStream_.flush();
    if (!fileStream_) {
      // Lost (a full disk): noted for whoever points to the file; the next record tries again.
      writeError_.store(errno != 0 ? errno : EIO);
      // Without this the failure state would persist and every later write to the stream would be
      // refused.
      fileStream_.clear();
    }
  } else {
    output_message(Status::ERROR, event.text.c_str());
  }
}

void RollingFileSink::doCheckLogFileSize() {
  struct stat st {};
  bool const present = ::stat(filePath_.c_str(), &st) == 0;
  // The identity is compared only when openFile could record one. A missing file and a different
  // file at the path are handled alike.
  if (fileStream_.is_open() && openedFile_ && !(present && idOf(st) == *openedFile_)) {
    // Removed or renamed from outside: the lines would go to a file nobody sees, for ever.
    QARN_LOG_STATUS_FMT(Status::WARN, "Log file was removed or replaced from outside, opening it again: %s\n",
                        filePath_.c_str());
    fileStream_.close();
    sys::error_code ec;
    fs::create_directories(fs::path(filePath_).parent_path(), ec);
    reopen();
    return;
  }
  // A limit of 0 turns rolling off. The comparison lets a file of exactly the limit stay: with
  // 10240, a file of 10240 bytes is kept and one of 10241 is rolled over.
  if (maxFileSize_ == 0 || !present || static_cast<std::uintmax_t>(st.st_size) <= static_cast<std::uintmax_t>(maxFileSize_))
    return;
  if (rollingType_ == RollingType::steadyRotate) doRollOverSteadyRotate();
  else doRollOverResetOldest();
}

void RollingFileSink::openFile() {
  // Append mode keeps what the file already holds, which matters after a restart and after a
  // roll-over whose rename failed.
  fileStream_.open(filePath_, std::ios::out | std::ios::app);
  openedFile_.reset();
  struct stat st {};
  // The identity is left empty when the stream did not open or stat fails, which disables the
  // replacement check until the next successful open.
  if (fileStream_.is_open() && ::stat(filePath_.c_str(), &st) == 0) openedFile_ = idOf(st);
}

void RollingFileSink::reopen() {
  // Drops error flags left by the earlier stream use, so that the new file starts with a usable
  // state.
  fileStream_.clear();
  openFile();
  if (!fileStream_.is_open())
    QARN_LOG_STATUS_FMT(Status::ERROR,
                        "Failed to open file for writing: %s\nFalling back to output into error channel instead\n",
                        filePath_.c_str());
}

std::vector<std::uint32_t> RollingFileSink::existingBackups(std::uint32_t below, sys::error_code& ec) const {
  // A backup name is the file name with ".bak_<index>" before its extension.
  std::string const zero = getBackupPath(0).filename().string();
  // Splits the name for index 0 around its digit: "run.bak_0.log" gives the prefix "run.bak_" and
  // the suffix ".log". The search runs from the end because the stem may itself contain ".bak_0".
  std::size_t const marker = zero.rfind(".bak_0");
  std::string const prefix = zero.substr(0, marker + 5);
  std::string const suffix = zero.substr(marker + 6);
  std::vector<std::uint32_t> found;
  for (fs::directory_iterator it(fs::path(filePath_).parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string const name = it->path().filename().string();
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string const digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Ten digits are enough for every 32-bit index, and the bound keeps stoull from overflowing.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    std::uint64_t const index = std::stoull(digits);
    // Building the name again from the number rejects spellings that the sink does not produce,
    // such as "run.bak_03.log", which would otherwise count as index 3.
    if (index >= below || getBackupPath(static_cast<unsigned>(index)).filename().string() != name) continue;
    found.push_back(static_cast<std::uint32_t>(index));
  }
  std::sort(found.begin(), found.end(), std::greater<>());
  return found;
}

// Shifts the backups so that index 0 is the newest. With three backups, slot 2 is cleared, 1 moves
// to 2, 0 moves to 1, and the current file becomes 0.
void RollingFileSink::doRollOverSteadyRotate() {
  sys::error_code ec;
  auto abort = [&] {
    QARN_LOG_STATUS_FMT(Status::ERROR,
                        "Failed to rotate: %s\nThe original file will still be used regardless of file size excess.\n",
                        filePath_.c_str());
  };
  fs::path oldest = getBackupPath(static_cast<unsigned>(maxBackups_ - 1));
  if (qarn::sys::fileExists(oldest, ec)) deleteOrSetAside(oldest, ec);
  // Up to the close below, an abort leaves the stream open, so the record still reaches the
  // current file.
  if (ec) return abort();
  // Every backup below the oldest slot moves up by one, highest first. Only the backups that
  // exist are visited: a large "max-backups" costs nothing by itself.
  std::vector<std::uint32_t> const backups = existingBackups(static_cast<std::uint32_t>(maxBackups_ - 1), ec);
  if (ec) return abort();
  for (std::uint32_t i : backups) {
    fs::path from = getBackupPath(i);
    fs::path to = getBackupPath(i + 1);
    // Going from the highest index down means the target slot has already been vacated; the
    // opposite order would overwrite backups not yet moved.
    fs::rename(from, to, ec);
    if (ec) {
      QARN_LOG_STATUS_FMT(Status::ERROR, "Error when trying to rename log file: %s to %s\n", from.string().c_str(),
                          to.string().c_str());
      return abort();
    }
  }
  fileStream_.close();
  fs::path first = getBackupPath(0);
  fs::rename(filePath_, first, ec);
  if (ec)
    QARN_LOG_STATUS_FMT(Status::ERROR, "Error when trying to rename log file: %s to %s\n", filePath_.c_str(),
                        first.string().c_str());
  // Runs even when the rename failed: the old file is then still at the path and is appended to.
  reopen();
}

// Renames only the current file and reuses the slots in a circle, so the index does not tell the
// age of a backup.
void RollingFileSink::doRollOverResetOldest() {
  sys::error_code ec;
  fs::path target = getBackupPath(nextBackupIndex_);
  if (qarn::sys::fileExists(target, ec)) deleteOrSetAside(target, ec);
  fileStream_.close();
  fs::rename(filePath_, target, ec);
  if (ec) QARN_LOG_STATUS(Status::ERROR, "Error when trying to rename log file to backup one.\n");
  reopen();
  // With three backups the slots follow 0, 1, 2, 0. parseMaxBackups accepts only values above 0,
  // so the divisor is never zero. The index advances even after a failed rename.
  nextBackupIndex_ = (nextBackupIndex_ + 1) % static_cast<std::uint32_t>(maxBackups_);
}

}  // namespace qarn::logging::impl
