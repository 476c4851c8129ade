#pragma once

#include <zorvex/temporary_output_file.hpp>

#include <string>
#include <string_view>

namespace qarn::zvx {

/// A text output file that appears under its name only when it is complete: the text goes to a
/// temporary file created exclusively (never through a planted file or link) beside the output
/// name, and commit() moves it into place. Every failure throws std::runtime_error naming the
/// output file and the system's reason; an object destroyed without commit() removes its
/// temporary file and leaves the output name as it was.
class StagedTextFile {
public:
  /// Creates the temporary file (TemporaryOutputFile::createExclusively).
  explicit StagedTextFile(std::string outputName);
  StagedTextFile(StagedTextFile const&) = delete;
  StagedTextFile& operator=(StagedTextFile const&) = delete;
  ~StagedTextFile();

  std::string const& outputName() const { return file_.outputName(); }
  std::string const& temporaryName() const { return file_.temporaryName(); }
  /// Whether anything stands under the output name (which commit() replaces).
  bool outputExists() const { return file_.outputExists(); }
  bool committed() const { return file_.committed(); }

  /// Appends `text` to the temporary file, all of it or an exception.
  void write(std::string_view text);

  /// Flushes the file to the disk and closes it; it stays under its temporary name. After a
  /// failure the temporary file is removed. Further calls do nothing.
  void finish();
  /// The file-system side, for a commit of several outputs together (commitOutputFiles); the
  /// file is complete once finish() returned.
  TemporaryOutputFile& file() { return file_; }

  /// finish(), then renames the file to the output name, replacing what stands there. After a
  /// failure the temporary file is removed and the output name is left as it was.
  void commit();

  /// Closes and removes the temporary file; never throws.
  void discard() noexcept;

private:
  [[noreturn]] void fail(std::string const& what, int error);
  void closeDescriptor() noexcept;

  TemporaryOutputFile file_;
  int fd_ = -1;
  bool finished_ = false;
};

}  // namespace qarn::zvx
