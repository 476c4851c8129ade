/*
 * Validates and empties the directory an acquisition is written to, and derives the path of the
 * truth file that sits beside it. A directory created here is registered with the cleanup guard.
 */
#include <synthcommon/output_directory.hpp>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace synthcommon {
namespace fs = std::filesystem;

fs::path truthPathFor(const fs::path& dDirectory) {
  fs::path clean = dDirectory;
  // A trailing separator leaves an empty filename; parent_path turns run.d/ into run.d.
  if (!clean.has_filename()) {
    clean = clean.parent_path();
  }
  const std::string name = clean.filename().string();
  std::string stem = name;
  // Both run.d and run lead to run.truth.sqlite, so the two share one truth file. A bare .d keeps
  // its name.
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".d") == 0) {
    stem = name.substr(0, name.size() - 2);
  }
  return clean.parent_path() / (stem + ".truth.sqlite");
}

OutputPaths prepareOutputDirectory(const fs::path& dDirectory, const std::set<std::string>& ownFileNames,
                                   bool overwrite, GenerationCleanup& cleanup) {
  OutputPaths paths;
  paths.dDirectory = dDirectory;
  if (!paths.dDirectory.has_filename()) {
    paths.dDirectory = paths.dDirectory.parent_path();
  }
  paths.truthFile = truthPathFor(paths.dDirectory);
  const fs::path& dir = paths.dDirectory;
  if (dir.empty()) {
    throw std::invalid_argument("no output directory given");
  }
  if (fs::exists(dir)) {
    if (!fs::is_directory(dir)) {
      throw std::runtime_error(dir.string() + " exists and is not a directory");
    }
    bool ours = false;
    // The whole listing is checked before anything is deleted, so a directory with a foreign entry
    // is left untouched.
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (ownFileNames.count(name) == 0 || !entry.is_regular_file()) {
        throw std::runtime_error(dir.string() + " holds " + name +
                                 ", which the generator does not write; choose an empty or new directory");
      }
      ours = true;
    }
    if (ours && !overwrite) {
      throw std::runtime_error(dir.string() + " already holds an acquisition; pass --overwrite to replace it");
    }
    // Names that are not present are no error for remove.
    for (const auto& name : ownFileNames) {
      fs::remove(dir / name);
    }
  } else {
    fs::create_directories(dir);
    // Only a directory made here is registered; one that existed before is not handed to the
    // guard.
    cleanup.directory(dir);
  }
  if (fs::exists(paths.truthFile)) {
    if (!overwrite) {
      throw std::runtime_error(paths.truthFile.string() + " already exists; pass --overwrite to replace it");
    }
    fs::remove(paths.truthFile);
  }
  return paths;
}

unsigned workerThreads(unsigned requested) {
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  return requested != 0 ? requested : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace synthcommon
