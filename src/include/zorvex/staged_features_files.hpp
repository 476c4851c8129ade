#pragma once

#include <zorvex/features_output_file.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::zvx {

/// The ".features" files that a feature writer has finished in the current run, still under
/// their temporary names until the run's completion step moves them into place (commit) or
/// removes them (discard). Later writers of the run (the MS/MS rows) find a file by its output
/// name. A name written twice keeps only the later file. Not for concurrent callers; the run's
/// graph orders the writer before the readers.
class StagedFeaturesFiles {
public:
  StagedFeaturesFiles() = default;
  StagedFeaturesFiles(StagedFeaturesFiles&&) noexcept = default;
  StagedFeaturesFiles& operator=(StagedFeaturesFiles&&) noexcept = default;
  StagedFeaturesFiles(StagedFeaturesFiles const&) = delete;
  StagedFeaturesFiles& operator=(StagedFeaturesFiles const&) = delete;
  /// Removes the files not committed (as discard()).
  ~StagedFeaturesFiles() = default;

  /// Takes a finished file; an earlier file of the same output name is removed.
  void add(std::unique_ptr<FeaturesOutputFile> file);
  /// The temporary name of the file staged for `outputName`; empty when there is none.
  std::string temporaryNameOf(std::string const& outputName) const;
  /// The staged files not committed yet, in the order they were added.
  std::vector<TemporaryOutputFile*> pending();
  bool empty() const { return files_.empty(); }

  /// Moves every pending file into place, each by itself (commitOutputFiles), and forgets all.
  /// Throws the first failure after removing the files that were not moved.
  void commit();
  /// Removes every pending file and forgets all. Never throws.
  void discard() noexcept;

private:
  std::vector<std::unique_ptr<FeaturesOutputFile>> files_;
};

}  // namespace qarn::zvx
