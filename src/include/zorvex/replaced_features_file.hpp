#pragma once

#include <zorvex/temporary_output_file.hpp>

#include <memory>
#include <string>

namespace qarn::zvx {

/// The older ".features" file that a new one is about to replace, kept aside until the run has
/// decided: the constructor moves whatever stands under the output name (with its "-wal" and
/// "-shm" companions) to a fresh backup name in the same directory; keep() then removes the
/// backup (the new file stays), revert() removes the new file and puts the older one back.
/// Without an older file there is no backup: keep() does nothing and revert() only removes the
/// new file. An object destroyed without either keeps the new file (see keep()).
class ReplacedFeaturesFile {
public:
  /// Moves an existing file under `outputName` aside. The backup name is reserved by exclusive
  /// creation (no planted file or link is ever followed) before the file is renamed over it.
  /// File-system errors pass on as boost::filesystem::filesystem_error or std::runtime_error;
  /// the older file then stands where it stood.
  explicit ReplacedFeaturesFile(std::string outputName);
  ReplacedFeaturesFile(ReplacedFeaturesFile const&) = delete;
  ReplacedFeaturesFile& operator=(ReplacedFeaturesFile const&) = delete;
  /// keep() unless kept or reverted; never throws.
  ~ReplacedFeaturesFile();

  std::string const& outputName() const { return outputName_; }
  /// Whether an older file was moved aside.
  bool hadOlderFile() const { return backup_ != nullptr; }
  /// The name the older file stands under until keep() or revert(); empty without one.
  std::string backupName() const;

  /// Removes the backup and its companions. Never throws; a file that cannot be removed is
  /// logged. Further calls do nothing.
  void keep() noexcept;
  /// Removes the new file under the output name with its companions and renames the backup (with
  /// its companions) back to the output name. Never throws; failures are logged. Further calls
  /// do nothing.
  void revert() noexcept;

private:
  std::string outputName_;
  /// The reserved backup name; its temporary name is the backup, its output name the output's.
  std::unique_ptr<TemporaryOutputFile> backup_;
  bool done_ = false;
};

}  // namespace qarn::zvx
