#include <zorvex/features_output_file.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <stdexcept>
#include <string_view>

namespace qarn::zvx {

namespace fs = boost::filesystem;

namespace {

constexpr std::string_view kExtension = ".features";
char const* const kCompanions[] = {"-wal", "-shm"};

/// Removes `path` when something stands there; true when it did.
bool removeIfPresent(std::string const& path) {
  fs::path const p(path);
  if (!fs::exists(fs::symlink_status(p))) return false;
  fs::remove(p);
  return true;
}

}  // namespace

void checkFeaturesOutputName(std::string const& name) {
  std::string const leaf = fs::path(name).filename().string();
  bool const ok = leaf.size() > kExtension.size() && leaf.compare(leaf.size() - kExtension.size(), kExtension.size(),
                                                                  kExtension) == 0;
  if (!ok) QARN_THROW(std::runtime_error("Feature output name '" + name + "' must end in '.features'"));
}

bool removeFeaturesFile(std::string const& name) {
  bool const existed = removeIfPresent(name);
  for (char const* suffix : kCompanions) removeIfPresent(name + suffix);
  return existed;
}

FeaturesOutputFile::FeaturesOutputFile(std::string outputName) : outputName_(std::move(outputName)) {
  checkFeaturesOutputName(outputName_);
  // Same directory as the output, so that the final rename never crosses file systems.
  temporaryName_ = fs::unique_path(outputName_ + ".%%%%-%%%%-%%%%.tmp").string();
}

FeaturesOutputFile::~FeaturesOutputFile() {
  if (committed_) return;
  boost::system::error_code ignored;
  fs::remove(temporaryName_, ignored);
  for (char const* suffix : kCompanions) fs::remove(temporaryName_ + suffix, ignored);
}

void FeaturesOutputFile::commit() {
  // A closed writer leaves no write-ahead log behind; stale companions of the output name would
  // be replayed into the new file, so they go first.
  for (char const* suffix : kCompanions) removeIfPresent(outputName_ + suffix);
  fs::rename(temporaryName_, outputName_);
  committed_ = true;
  // Nothing may stay behind under the temporary name (a closed writer normally leaves nothing).
  boost::system::error_code ignored;
  for (char const* suffix : kCompanions) fs::remove(temporaryName_ + suffix, ignored);
}

}  // namespace qarn::zvx
