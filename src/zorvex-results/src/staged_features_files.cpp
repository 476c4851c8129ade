/*
 * Keeps output files waiting under their temporary names until the run moves them into place or
 * drops them. At most one file waits per output name, and either ending empties the list, so a
 * second ending finds nothing to do.
 */
#include <zorvex/staged_features_files.hpp>

#include <zorvex/output_commit.hpp>

#include <algorithm>
#include <utility>

namespace qarn::zvx {

void StagedFeaturesFiles::add(std::unique_ptr<FeaturesOutputFile> file) {
  // Refers into the object that `file` still owns, so the name stays readable throughout the erase
  // below.
  std::string const& name = file->outputName();
  files_.erase(std::remove_if(files_.begin(), files_.end(),
                              [&name](auto const& staged) { return staged->outputName() == name; }),
               files_.end());
  files_.push_back(std::move(file));
}

std::string StagedFeaturesFiles::temporaryNameOf(std::string const& outputName) const {
  for (auto const& staged : files_) {
    if (staged->outputName() == outputName) return staged->temporaryName();
  }
  return {};
}

std::vector<TemporaryOutputFile*> StagedFeaturesFiles::pending() {
  std::vector<TemporaryOutputFile*> files;
  for (auto const& staged : files_) {
    if (!staged->file().committed()) files.push_back(&staged->file());
  }
  return files;
}

void StagedFeaturesFiles::commit() {
  // Forgetting the files removes those that were not moved, also when a move fails.
  std::vector<std::unique_ptr<FeaturesOutputFile>> files = std::move(files_);
  files_.clear();
  for (auto const& staged : files) {
    // One call per file: if the second fails, the first has already been committed.
    if (!staged->file().committed()) commitOutputFiles({&staged->file()}, {});
  }
}

void StagedFeaturesFiles::discard() noexcept { files_.clear(); }

}  // namespace qarn::zvx
