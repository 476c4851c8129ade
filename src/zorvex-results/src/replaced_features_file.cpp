#include <zorvex/replaced_features_file.hpp>

#include <zorvex/features_output_file.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <exception>
#include <unistd.h>
#include <utility>

namespace qarn::zvx {

namespace fs = boost::filesystem;

namespace {

char const* const kCompanions[] = {"-wal", "-shm"};

bool present(std::string const& path) { return fs::exists(fs::symlink_status(fs::path(path))); }

/// Renames `from` to `to` when something stands under `from` (a link is moved itself).
void moveIfPresent(std::string const& from, std::string const& to) {
  if (present(from)) fs::rename(fs::path(from), fs::path(to));
}

void logFailure(std::string const& what, std::exception const& e) {
  using qarn::logging::Level;
  qarn::logging::Logger logger = qarn::logging::Logger::getLogger("qarn.zvx.FeatureWriter");
  qarn::logging::LoggerStream(logger, Level::ERROR) << what << ": " << e.what();
}

}  // namespace

ReplacedFeaturesFile::ReplacedFeaturesFile(std::string outputName) : outputName_(std::move(outputName)) {
  if (!present(outputName_)) return;
  // The backup name is reserved empty first, so the rename below replaces only our own file.
  auto backup = std::make_unique<TemporaryOutputFile>(outputName_);
  ::close(backup->createExclusively());
  std::string const& backupName = backup->temporaryName();
  fs::rename(fs::path(outputName_), fs::path(backupName));
  try {
    for (char const* suffix : kCompanions) moveIfPresent(outputName_ + suffix, backupName + suffix);
  } catch (...) {
    // Put back what was moved; the older file then stands as it stood.
    boost::system::error_code ignored;
    for (char const* suffix : kCompanions) {
      if (present(backupName + suffix) && !present(outputName_ + suffix))
        fs::rename(backupName + suffix, outputName_ + suffix, ignored);
    }
    fs::rename(backupName, outputName_, ignored);
    throw;
  }
  backup_ = std::move(backup);
}

ReplacedFeaturesFile::~ReplacedFeaturesFile() { keep(); }

std::string ReplacedFeaturesFile::backupName() const { return backup_ ? backup_->temporaryName() : std::string(); }

void ReplacedFeaturesFile::keep() noexcept {
  if (done_) return;
  done_ = true;
  if (!backup_) return;
  try {
    for (char const* suffix : kCompanions) {
      std::string const companion = backup_->temporaryName() + suffix;
      if (present(companion)) fs::remove(fs::path(companion));
    }
    if (present(backup_->temporaryName())) fs::remove(fs::path(backup_->temporaryName()));
  } catch (std::exception const& e) {
    logFailure("Couldn't remove the backup of the older features file '" + outputName_ + "'", e);
  }
}

void ReplacedFeaturesFile::revert() noexcept {
  if (done_) return;
  done_ = true;
  try {
    removeFeaturesFile(outputName_);
  } catch (std::exception const& e) {
    // The rename below replaces the new file all the same.
    logFailure("Couldn't remove the features file '" + outputName_ + "' of the failed run", e);
  }
  if (!backup_) return;
  try {
    std::string const backupName = backup_->temporaryName();
    backup_->commit();
    for (char const* suffix : kCompanions) moveIfPresent(backupName + suffix, outputName_ + suffix);
  } catch (std::exception const& e) {
    logFailure("Couldn't restore the older features file '" + outputName_ + "'; it is kept as '" +
                   backup_->temporaryName() + "'", e);
    // The backup object would remove the file it names: let it go without, the file stays.
    static_cast<void>(backup_.release());
  }
}

}  // namespace qarn::zvx
