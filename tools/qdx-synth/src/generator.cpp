#include <qdxsynth/generator.hpp>

#include "acquisition_writer.hpp"
#include "plan.hpp"

#include <tdfsynth/generator.hpp>
#include <tdfsynth/truth_file.hpp>

#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace qdxsynth {
namespace fs = std::filesystem;

namespace {

/// Files the generator writes, and the cache and calibration files readers put beside them.
const std::set<std::string>& ownFileNames() {
  static const std::set<std::string> names = {
      kMainFileName,        kIndexFileName,           kExtraFileName,           "analysis.qdx.sqlite",
      "analysis.qdx.sqlite-journal", "analysis.qdx.sqlite-wal", "analysis.qdx.sqlite-shm", "calibration.sqlite",
      "calibration.sqlite-journal",  "calibration.sqlite-wal",  "calibration.sqlite-shm"};
  return names;
}

/// Removes what a failed generation created.
class Cleanup {
 public:
  void file(fs::path p) { files_.push_back(std::move(p)); }
  void directory(fs::path p) { directory_ = std::move(p); }
  void disarm() { armed_ = false; }
  ~Cleanup() {
    if (!armed_) {
      return;
    }
    std::error_code ignored;
    for (const auto& f : files_) {
      fs::remove(f, ignored);
    }
    if (!directory_.empty()) {
      fs::remove(directory_, ignored);  // only when empty
    }
  }

 private:
  std::vector<fs::path> files_;
  fs::path directory_;
  bool armed_ = true;
};

void prepareDirectory(const fs::path& dir, const fs::path& truthFile, bool overwrite, Cleanup& cleanup) {
  if (dir.empty()) {
    throw std::invalid_argument("no output directory given");
  }
  if (fs::exists(dir)) {
    if (!fs::is_directory(dir)) {
      throw std::runtime_error(dir.string() + " exists and is not a directory");
    }
    bool ours = false;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (ownFileNames().count(name) == 0 || !entry.is_regular_file()) {
        throw std::runtime_error(dir.string() + " holds " + name +
                                 ", which the generator does not write; choose an empty or new directory");
      }
      ours = true;
    }
    if (ours && !overwrite) {
      throw std::runtime_error(dir.string() + " already holds an acquisition; pass --overwrite to replace it");
    }
    for (const auto& name : ownFileNames()) {
      fs::remove(dir / name);
    }
  } else {
    fs::create_directories(dir);
    cleanup.directory(dir);
  }
  if (fs::exists(truthFile)) {
    if (!overwrite) {
      throw std::runtime_error(truthFile.string() + " already exists; pass --overwrite to replace it");
    }
    fs::remove(truthFile);
  }
}

}  // namespace

GenerationResult generate(const Options& options, const fs::path& dDirectory) {
  const detail::Plan plan = detail::makePlan(options);
  GenerationResult result;
  result.dDirectory = dDirectory;
  if (!result.dDirectory.has_filename()) {
    result.dDirectory = result.dDirectory.parent_path();
  }
  result.truthFile = tdfsynth::truthPathFor(result.dDirectory);
  Cleanup cleanup;
  prepareDirectory(result.dDirectory, result.truthFile, options.overwrite, cleanup);
  for (const char* name : {kMainFileName, kIndexFileName, kExtraFileName}) {
    cleanup.file(result.dDirectory / name);
  }
  cleanup.file(result.truthFile);

  unsigned threads = options.threads;
  if (threads == 0) {
    threads = std::max(1u, std::thread::hardware_concurrency());
  }
  result.truth = plan.truth;
  detail::writeAcquisition(plan, result.dDirectory, threads, result.truth, result.statistics);
  tdfsynth::writeTruth(result.truth, result.truthFile);
  cleanup.disarm();
  return result;
}

}  // namespace qdxsynth
