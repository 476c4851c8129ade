#pragma once

#include <qdx2sql/cache_file_creation.hpp>
#include <qdx2sql/cache_generation.hpp>

#include <boost/filesystem/path.hpp>

#include <memory>

class CppSQLite3DB;

// Where the cache of an acquisition lies and whether an existing one may be reused. The cache
// beside the data is the main file's path with the extension ".sqlite"; a new one is built under a
// unique name in that directory, created exclusively, and renamed into place only when complete,
// so that no reader ever opens a half-built cache and a link or non-regular file of the cache name
// is never followed, written or removed. When the directory cannot take one, the cache is built in
// the temporary folder under a fresh name and is temporary: it is deleted when the last owner of
// `temporaryFile` releases it, and every opening of the same acquisition that it suits shares it
// meanwhile (see TemporaryCacheScope).
//
// The acquisition folder is resolved once (links above the main file followed), so that a link
// among the folders above the acquisition is no obstacle; only the cache's own name is never
// followed.
namespace qarn::io::qdx2sql {

class TemporaryCacheFile;

/// An open cache with its file and whether it is temporary.
struct PlacedCache {
  std::unique_ptr<CppSQLite3DB> db;
  boost::filesystem::path file;
  bool temporary = false;
  /// The owner of a temporary cache's file (null for a cache beside the data).
  std::shared_ptr<TemporaryCacheFile> temporaryFile;
};

/// `mainFile` in its folder resolved to the canonical path (the file name itself unresolved).
boost::filesystem::path canonicalMainFile(const boost::filesystem::path& mainFile);

/// The cache of the acquisition at `analysisPath` (its directory or main file) that matches the
/// files and `prefs`: the cache beside the data when it passes the tests (schema version, the
/// variables asked for, the file sizes), else a new one. A cache that fails SQLite's integrity
/// check, holds schema objects other than the cache schema's or values the generator never writes
/// is damaged: one WARN names it and what is wrong, and it is built again like any other unusable
/// cache. Failures: the path errors of checkAndGetQdxPath; Qdx2SqlCacheError naming the cache for
/// SQLite errors; the generator's errors.
PlacedCache getValidSQLiteCache(const boost::filesystem::path& analysisPath, const VariablesPrefs& prefs,
                                const CacheFileCreation& creation = CacheFileCreation::real());

/// A new cache beside the main file, or in the temporary folder when the directory cannot take it.
PlacedCache generateSQLiteCacheTmpIfNecessary(const boost::filesystem::path& mainFile, const VariablesPrefs& prefs,
                                              const CacheFileCreation& creation = CacheFileCreation::real());

/// A new cache in the temporary folder.
PlacedCache generateTmpSQLiteCache(const boost::filesystem::path& mainFile, const VariablesPrefs& prefs,
                                   const CacheFileCreation& creation = CacheFileCreation::real());

/// True when the sizes the cache recorded equal those of the main, index and extra file.
/// Qdx2SqlCacheError "Can't read consistency info from SQLite cache." without an Info row, and one
/// naming the cache for a size that is not a non-negative integer.
bool isConsistentSQLiteCache(CppSQLite3DB& db, const boost::filesystem::path& mainFile,
                             const boost::filesystem::path& cacheFile);

}  // namespace qarn::io::qdx2sql
