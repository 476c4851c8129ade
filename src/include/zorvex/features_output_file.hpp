#pragma once

#include <zorvex/temporary_output_file.hpp>

#include <string>

namespace qarn::zvx {

/// The file-system side of writing one ".features" file: the rows are written under a temporary
/// name in the output's own directory and the file is moved into place only when everything was
/// written and the writer closed. Whatever happens, nothing half-written stands under the output
/// name: an object that is destroyed without commit() removes its temporary file (with SQLite's
/// "-wal" and "-shm" files beside it).
class FeaturesOutputFile {
public:
  /// Checks the name (checkFeaturesOutputName) and picks a fresh temporary name beside it.
  explicit FeaturesOutputFile(std::string outputName);
  FeaturesOutputFile(FeaturesOutputFile const&) = delete;
  FeaturesOutputFile& operator=(FeaturesOutputFile const&) = delete;
  /// Removes the temporary file and its companions unless committed; never throws.
  ~FeaturesOutputFile() = default;

  std::string const& outputName() const { return file_.outputName(); }
  std::string const& temporaryName() const { return file_.temporaryName(); }
  /// The file-system side, for a commit of several outputs together (commitOutputFiles).
  TemporaryOutputFile& file() { return file_; }

  /// Renames the temporary file to the output name (replacing what stands there). A file-system
  /// error passes on as boost::filesystem::filesystem_error; the temporary file is then removed
  /// by the destructor.
  void commit() { file_.commit(); }

private:
  TemporaryOutputFile file_;
};

/// Throws std::runtime_error "Feature output name '<name>' must end in '.features'" unless the
/// last path component ends in ".features" after at least one other character. The writer node
/// replaces what stands under the name, so it must never point at the acquisition's own files.
void checkFeaturesOutputName(std::string const& name);

/// Removes `name` and its "-wal" and "-shm" companions, whichever exist, so that SQLite cannot
/// replay an old write-ahead log into a new database of that name. Returns whether `name`
/// itself existed. File-system errors pass on as boost::filesystem::filesystem_error.
bool removeFeaturesFile(std::string const& name);

}  // namespace qarn::zvx
