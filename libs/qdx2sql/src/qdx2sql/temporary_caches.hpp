#pragma once

#include <qdx2sql/cache_generation.hpp>

#include <boost/filesystem/path.hpp>

#include <memory>

// The temporary caches of this process, by acquisition: one is shared by every opening that it
// suits, so that a run whose cache cannot lie beside the data builds it once.
namespace qarn::io::qdx2sql {

/// The file of a temporary cache; deleted (with its journal) when the last owner releases it.
class TemporaryCacheFile {
 public:
  explicit TemporaryCacheFile(boost::filesystem::path file);
  ~TemporaryCacheFile();
  TemporaryCacheFile(const TemporaryCacheFile&) = delete;
  TemporaryCacheFile& operator=(const TemporaryCacheFile&) = delete;

  const boost::filesystem::path& file() const { return file_; }
  /// The file is left in place at the end: its deletion is the caller's (the static placement
  /// operation of the facade hands it out that way).
  void keep() { kept_ = true; }

 private:
  boost::filesystem::path file_;
  bool kept_ = false;
};

/// The live temporary cache of `mainFile` (a canonical path) that holds the variables `prefs`
/// asks for and was built from files of the current sizes, or null.
std::shared_ptr<TemporaryCacheFile> findTemporaryCache(const boost::filesystem::path& mainFile, const VariablesPrefs& prefs);

/// `prefs` widened by the variables of a live temporary cache of `mainFile`, so that a cache
/// built for a reader that asks for more still suits the readers before it.
VariablesPrefs widenedPrefs(const boost::filesystem::path& mainFile, const VariablesPrefs& prefs);

/// Records `cache`, built from `mainFile` with `prefs`, for the openings that follow; while a
/// TemporaryCacheScope lives it is kept alive too.
void registerTemporaryCache(const boost::filesystem::path& mainFile, const VariablesPrefs& prefs,
                            const std::shared_ptr<TemporaryCacheFile>& cache);

}  // namespace qarn::io::qdx2sql
