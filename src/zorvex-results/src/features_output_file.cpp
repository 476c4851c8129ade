/*
 * Checks the names of ".features" outputs, removes such files together with their companions, and
 * sets up the output object. The constructor runs the name check before file_ is built, so a
 * refused name throws first.
 */
#include <zorvex/features_output_file.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace qarn::zvx {

namespace fs = boost::filesystem;

namespace {

constexpr std::string_view kExtension = ".features";
char const* const kCompanions[] = {"-wal", "-shm"};

/// Removes `path` when something stands there; true when it did.
bool removeIfPresent(std::string const& path) {
  fs::path const p(path);
  // The link itself is tested, not its target, so a dangling symbolic link counts as present and
  // is removed.
  if (!fs::exists(fs::symlink_status(p))) return false;
  fs::remove(p);
  return true;
}

}  // namespace

void checkFeaturesOutputName(std::string const& name) {
  std::string const leaf = fs::path(name).filename().string();
  // The leaf must be longer than the extension: "a.features" passes, a bare ".features" does not.
  bool const ok = leaf.size() > kExtension.size() && leaf.compare(leaf.size() - kExtension.size(), kExtension.size(),
                                                                  kExtension) == 0;
  if (!ok) QARN_THROW(std::runtime_error("Feature output name '" + name + "' must end in '.features'"));
}

namespace {

/// The name, once checkFeaturesOutputName accepted it.
std::string checked(std::string name) {
  checkFeaturesOutputName(name);
  return name;
}

}  // namespace

bool removeFeaturesFile(std::string const& name) {
  bool const existed = removeIfPresent(name);
  // Companions go even when the main file was missing; the result reports the main file alone.
  for (char const* suffix : kCompanions) removeIfPresent(name + suffix);
  return existed;
}

FeaturesOutputFile::FeaturesOutputFile(std::string outputName)
    : file_(checked(std::move(outputName)), std::vector<std::string>(std::begin(kCompanions), std::end(kCompanions))) {}

}  // namespace qarn::zvx
