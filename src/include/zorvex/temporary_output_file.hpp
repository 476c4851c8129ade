#pragma once

#include <string>
#include <vector>

namespace qarn::zvx {

/// The file-system side of writing one output file that must never be seen half-written: the
/// content goes to a temporary name in the output's own directory (so the final rename never
/// crosses file systems) and reaches the output name only through commit(). Until then nothing
/// changes under the output name. An object destroyed without commit() removes its temporary
/// file, with the companion files a writer may leave beside it (SQLite's "-wal" and "-shm").
class TemporaryOutputFile {
public:
  /// Picks a fresh temporary name "<outputName>.<random>.tmp". `companionSuffixes` name the files
  /// that may stand beside a file of either name ("<name><suffix>") and go with it.
  explicit TemporaryOutputFile(std::string outputName, std::vector<std::string> companionSuffixes = {});
  TemporaryOutputFile(TemporaryOutputFile const&) = delete;
  TemporaryOutputFile& operator=(TemporaryOutputFile const&) = delete;
  /// discard() unless committed; never throws.
  ~TemporaryOutputFile();

  std::string const& outputName() const { return outputName_; }
  std::string const& temporaryName() const { return temporaryName_; }
  /// The companion suffixes given at construction.
  std::vector<std::string> const& companionSuffixes() const { return companionSuffixes_; }
  bool committed() const { return committed_; }

  /// Creates the temporary file, empty, with open(2)'s O_CREAT | O_EXCL | O_NOFOLLOW, so that
  /// nothing planted under a temporary name (a file or a symbolic link) is ever opened or
  /// followed; on a name collision another temporary name is drawn. Returns the descriptor, open
  /// for writing, which the caller owns and closes. std::runtime_error naming the output and the
  /// system's reason when the file cannot be created.
  int createExclusively();

  /// Whether anything (a file, a link, a directory) stands under the output name.
  bool outputExists() const;

  /// Moves the temporary file to the output name, replacing what stands there (a symbolic link
  /// there is replaced itself, never followed). Stale companions of the output name are removed
  /// first, so that SQLite cannot replay an old log into the new file. A file-system error passes
  /// on as boost::filesystem::filesystem_error; the temporary file is then still removed by the
  /// destructor.
  void commit();

  /// Removes the temporary file and its companions (what is missing is skipped); the output name
  /// is left as it is. Never throws. After commit() it does nothing.
  void discard() noexcept;

private:
  std::string outputName_;
  std::vector<std::string> companionSuffixes_;
  std::string temporaryName_;
  bool committed_ = false;
  /// False while the temporary name may belong to someone else (an exclusive creation failed).
  bool ownsTemporaryName_ = true;
};

}  // namespace qarn::zvx
