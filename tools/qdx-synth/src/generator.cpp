/*
 * Runs a whole generation in order: plan the acquisition, prepare the output directory, write the
 * acquisition files, write the truth file. Planning comes first, so options that makePlan rejects
 * leave the directory untouched. An armed cleanup object spans the writing steps.
 */
#include <qdxsynth/generator.hpp>

#include "acquisition_writer.hpp"
#include "plan.hpp"

#include <synthcommon/output_directory.hpp>
#include <synthcommon/truth_file.hpp>

#include <set>
#include <stdexcept>
#include <string>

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

}  // namespace

GenerationResult generate(const Options& options, const fs::path& dDirectory) {
  const detail::Plan plan = detail::makePlan(options);
  GenerationResult result;
  synthcommon::GenerationCleanup cleanup;
  const synthcommon::OutputPaths paths =
      synthcommon::prepareOutputDirectory(dDirectory, ownFileNames(), options.overwrite, cleanup);
  result.dDirectory = paths.dDirectory;
  result.truthFile = paths.truthFile;
  // The names are registered before anything is written, so an exception in a later step meets a
  // cleanup that already knows them.
  for (const char* name : {kMainFileName, kIndexFileName, kExtraFileName}) {
    cleanup.file(result.dDirectory / name);
  }
  cleanup.file(result.truthFile);

  const unsigned threads = synthcommon::workerThreads(options.threads);
  result.truth = plan.truth;
  detail::writeAcquisition(plan, result.dDirectory, threads, result.truth, result.statistics);
  // Comes after writeAcquisition, which was handed the same truth object.
  synthcommon::writeTruth(result.truth, result.truthFile);
  // Reached only when every file is written; an earlier disarm would leave a failed run's files
  // unguarded.
  cleanup.disarm();
  return result;
}

}  // namespace qdxsynth
