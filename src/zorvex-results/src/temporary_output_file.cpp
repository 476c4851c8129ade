/*
 * Lets a caller write an output under a random temporary name beside its target, so that the
 * target is replaced by a single rename. The path is claim, write, then commit or discard, and
 * destruction discards. Two flags guard the deletion: it happens while the temporary name is owned
 * and nothing has been committed.
 */
#include <zorvex/temporary_output_file.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <utility>

namespace qarn::zvx {

namespace fs = boost::filesystem;

namespace {

// Appending to the output name keeps both in one directory, so the later rename does not cross
// file systems.
std::string freshTemporaryName(std::string const& outputName) {
  return fs::unique_path(outputName + ".%%%%-%%%%-%%%%.tmp").string();
}

/// Removes `path` when something stands there (a link itself, never its target).
void removeIfPresent(std::string const& path) {
  fs::path const p(path);
  if (fs::exists(fs::symlink_status(p))) fs::remove(p);
}

/// Collisions of 48 random bits are not expected; a few draws are plenty.
constexpr int kCreateAttempts = 16;

}  // namespace

TemporaryOutputFile::TemporaryOutputFile(std::string outputName, std::vector<std::string> companionSuffixes)
    : outputName_(std::move(outputName)), companionSuffixes_(std::move(companionSuffixes)),
      temporaryName_(freshTemporaryName(outputName_)) {}

TemporaryOutputFile::~TemporaryOutputFile() { discard(); }

int TemporaryOutputFile::createExclusively() {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // O_EXCL makes an existing entry, even a dangling link, fail with EEXIST instead of being
    // opened.
    int const fd = ::open(temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ownsTemporaryName_ = true;
      return fd;
    }
    int const error = errno;
    // The name may belong to someone else, so discard must not delete it.
    ownsTemporaryName_ = false;
    if (error != EEXIST) {
      QARN_THROW(std::runtime_error("Couldn't create the temporary file '" + temporaryName_ + "' for output file '" +
                                    outputName_ + "': " + std::strerror(error)));
    }
    temporaryName_ = freshTemporaryName(outputName_);
  }
  QARN_THROW(std::runtime_error("Couldn't create a temporary file for output file '" + outputName_ +
                                "': every name drawn was taken"));
}

bool TemporaryOutputFile::outputExists() const { return fs::exists(fs::symlink_status(fs::path(outputName_))); }

void TemporaryOutputFile::commit() {
  // Must precede the rename: SQLite could otherwise apply an older "-wal" to the new database.
  for (std::string const& suffix : companionSuffixes_) removeIfPresent(outputName_ + suffix);
  fs::rename(temporaryName_, outputName_);
  committed_ = true;
  // Nothing may stay behind under the temporary name (a closed writer normally leaves nothing).
  boost::system::error_code ignored;
  for (std::string const& suffix : companionSuffixes_) fs::remove(temporaryName_ + suffix, ignored);
}

void TemporaryOutputFile::discard() noexcept {
  if (committed_ || !ownsTemporaryName_) return;
  boost::system::error_code ignored;
  fs::remove(temporaryName_, ignored);
  for (std::string const& suffix : companionSuffixes_) fs::remove(temporaryName_ + suffix, ignored);
}

}  // namespace qarn::zvx
