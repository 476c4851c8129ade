#include "qdx2sql/cache_placement.hpp"

#include "qdx2sql/cache_checks.hpp"
#include "qdx2sql/cache_schema.hpp"
#include "qdx2sql/cache_value_checks.hpp"
#include "qdx2sql/qdx_path.hpp"
#include "qdx2sql/temporary_caches.hpp"

#include <qdx2sql/cache_build_stop.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>
#include <sqlite/cppsqlite_quick_check.hpp>

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace qarn::io::qdx2sql {

namespace {

namespace fs = boost::filesystem;
using logging::Level;
using logging::LoggerStream;

logging::Logger& logger() {
  static logging::Logger instance = logging::Logger::getLogger("qarn.io.qdx2sql");
  return instance;
}

/// Collisions of 64 random bits are not expected; a few draws are plenty.
constexpr int kCreateAttempts = 16;

fs::path cachePathOf(const fs::path& mainFile) {
  fs::path cache = mainFile;
  return cache.replace_extension(".sqlite");
}

fs::path withExtension(const fs::path& mainFile, const char* extension) {
  fs::path p = mainFile;
  return p.replace_extension(extension);
}

[[noreturn]] void throwConverted(const CppSQLite3Exception& e, const fs::path& cacheFile) {
  tims::withFilePath(cacheFile.string(), [&] {
    QARN_THROW(Qdx2SqlCacheError(std::string("Caught unexpected CppSQLite3Exception: ") + e.what()));
  });
  std::abort();  // not reached: withFilePath rethrows
}

/// Creates an empty file of a fresh name in `directory` (the pattern's '%' replaced by random
/// hexadecimal digits); the name, or nothing with errno set when the directory cannot take it.
std::optional<fs::path> createUniqueFile(const fs::path& directory, const std::string& pattern,
                                         const CacheFileCreation& creation) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const fs::path candidate = directory / fs::unique_path(pattern);
    const int fd = creation.createExclusively(candidate.string());
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

/// Opens an existing cache without following a link and without creating or changing anything.
std::unique_ptr<CppSQLite3DB> openExisting(const fs::path& cacheFile) {
  auto db = std::make_unique<CppSQLite3DB>();
  db->open_v2(cacheFile.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
  return db;
}

/// Schema test: true when the cache names the schema version this build writes.
bool hasCurrentSchemaVersion(CppSQLite3DB& db) {
  try {
    CppSQLite3Query q = db.execQuery("SELECT SchemaVersion FROM Info");
    if (q.eof() || q.fieldIsNull(0)) {
      LoggerStream(logger(), Level::DEBUG) << "The SQLite cache has no readable schema information.";
      return false;
    }
    const std::string version = q.getStringField(0);
    if (version != kCacheSchemaVersion) {
      LoggerStream(logger(), Level::DEBUG) << "The SQLite cache has an incompatible schema version (" << version << ").";
      return false;
    }
    return true;
  } catch (const CppSQLite3Exception&) {
    LoggerStream(logger(), Level::DEBUG) << "The SQLite cache has no readable schema information.";
    return false;
  }
}

/// Variables test: true when the cache holds every variable the caller asks for.
bool holdsRequestedVariables(CppSQLite3DB& db, const VariablesPrefs& prefs) {
  if (db.execScalar("SELECT AllVariables FROM Info", 0) != 0) return true;
  if (prefs.allVariables()) {
    LoggerStream(logger(), Level::DEBUG) << "Caller requests all variables, but SQLite cache has only minimal set.";
    return false;
  }
  for (const std::string& name : prefs.requestedVariables) {
    try {
      CppSQLite3Statement count =
          db.compileStatement("SELECT COUNT(*) From RequestedVariables WHERE RequestedVariable = ?");
      count.bind(1, std::string_view(name));
      CppSQLite3Query q = count.execQuery();
      if (q.eof() || q.getInt64Field(0) == 0) {
        LoggerStream(logger(), Level::DEBUG) << "Caller requested the optional variable '" << name
                                             << "' not requested previously in the SQLite cache.";
        return false;
      }
    } catch (const CppSQLite3Exception&) {
      LoggerStream(logger(), Level::DEBUG) << "The SQLite cache has no readable RequestedVariables information.";
      return false;
    }
  }
  return true;
}

enum class Verdict { Valid, Incompatible, Inconsistent, Damaged };

/// The verdict on an existing cache; for a damaged one what is wrong with it, as the end of a
/// sentence that starts with "The SQLite cache '<file>' ".
struct Judgement {
  Verdict verdict;
  std::string damage;
};

/// The tests of an existing cache, on a connection that refuses every view (an Info or
/// RequestedVariables made a view could otherwise run without end). A cache that fails SQLite's
/// integrity check, holds schema objects other than the generator's or values it never writes is
/// damaged: it is the program's own file, built again from the raw files.
Judgement judgeExistingCache(const fs::path& cacheFile, const fs::path& mainFile, const VariablesPrefs& prefs) {
  std::unique_ptr<CppSQLite3DB> db = openExisting(cacheFile);
  try {
    if (const std::optional<std::string> report = cppsqlite::quickCheckFailure(*db)) {
      return {Verdict::Damaged, "fails its integrity check (PRAGMA quick_check: " + *report + ")."};
    }
    db->refuseViews();  // reads the schema
  } catch (const CppSQLite3Exception&) {
    LoggerStream(logger(), Level::DEBUG) << "The SQLite cache has no readable schema information.";
    return {Verdict::Incompatible, {}};
  }
  if (!hasCurrentSchemaVersion(*db)) return {Verdict::Incompatible, {}};
  const std::string prefix = "The SQLite cache '" + cacheFile.string() + "' ";
  try {
    checkCacheSchemaObjects(*db, cacheFile);
    if (!holdsRequestedVariables(*db, prefs)) return {Verdict::Incompatible, {}};
    if (!isConsistentSQLiteCache(*db, mainFile, cacheFile)) return {Verdict::Inconsistent, {}};
    // Only a cache that would be reused has its values read through.
    if (const std::optional<std::string> problem = cacheValueProblem(*db)) return {Verdict::Damaged, *problem};
    return {Verdict::Valid, {}};
  } catch (const Qdx2SqlCacheError& e) {
    // The checks name the cache at the start of their messages.
    const std::string what = e.what();
    return {Verdict::Damaged, what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what};
  }
}

}  // namespace

fs::path canonicalMainFile(const fs::path& mainFile) {
  const fs::path folder = mainFile.parent_path().empty() ? fs::path(".") : mainFile.parent_path();
  return fs::canonical(folder) / mainFile.filename();
}

bool isConsistentSQLiteCache(CppSQLite3DB& db, const fs::path& mainFile, const fs::path& cacheFile) {
  checkIfQdxExists(mainFile);
  CppSQLite3Query q = db.execQuery("SELECT QDXSize, XTRSize, IDXSize FROM Info");
  if (q.eof()) {
    tims::withFilePath(cacheFile.string(),
                       [] { QARN_THROW(Qdx2SqlCacheError("Can't read consistency info from SQLite cache.")); });
  }
  const std::int64_t qdxSize = requireInteger(q, 0, "Info.QDXSize", cacheFile);
  const std::int64_t xtrSize = requireInteger(q, 1, "Info.XTRSize", cacheFile);
  const std::int64_t idxSize = requireInteger(q, 2, "Info.IDXSize", cacheFile);
  const std::pair<fs::path, std::int64_t> files[] = {
      {mainFile, qdxSize}, {withExtension(mainFile, ".qdx_idx"), idxSize}, {withExtension(mainFile, ".qdx_xtr"), xtrSize}};
  // A FIFO, a device or a directory in place of the index or the extra file is refused before its
  // size is asked for.
  for (const auto& [file, recorded] : files) checkQdxCompanionFile(file);
  for (const auto& [file, recorded] : files) {
    if (recorded < 0 || fs::file_size(file) != static_cast<std::uintmax_t>(recorded)) {
      LoggerStream(logger(), Level::INFO) << "The SQLite cache was generated for differently-sized QDX/XTR/IDX => inconsistent.";
      return false;
    }
  }
  return true;
}

PlacedCache getValidSQLiteCache(const fs::path& analysisPath, const VariablesPrefs& prefs,
                                const CacheFileCreation& creation) {
  const fs::path mainFile = canonicalMainFile(checkAndGetQdxPath(analysisPath));
  const fs::path cacheFile = cachePathOf(mainFile);
  const fs::file_status status = fs::symlink_status(cacheFile);
  if (status.type() == fs::file_not_found) return generateSQLiteCacheTmpIfNecessary(mainFile, prefs, creation);
  if (status.type() != fs::regular_file) {
    LoggerStream(logger(), Level::INFO) << "The cache name " << quotedPath(cacheFile)
                                        << " is taken by a link or a non-regular file; it is left alone.";
    return generateTmpSQLiteCache(mainFile, prefs, creation);
  }
  Judgement judgement{Verdict::Incompatible, {}};
  try {
    judgement = judgeExistingCache(cacheFile, mainFile, prefs);
    if (judgement.verdict == Verdict::Valid) {
      LoggerStream(logger(), Level::DEBUG) << "Existing SQLite cache seems to be okay; re-using.";
      // A fresh connection: the one of the tests refuses the schema's view.
      return PlacedCache{openExisting(cacheFile), cacheFile, false, nullptr};
    }
  } catch (const CppSQLite3Exception& e) {
    throwConverted(e, cacheFile);
  }
  if (judgement.verdict == Verdict::Damaged) {
    LoggerStream(logger(), Level::WARN) << "The SQLite cache '" << cacheFile.string() << "' " << judgement.damage
                                        << " It is built again from the raw files.";
  } else if (judgement.verdict == Verdict::Inconsistent) {
    LoggerStream(logger(), Level::INFO) << "Existing SQLite cache '" << cacheFile.string()
                                        << "' was generated for differently-sized QDX/XTR/IDX => inconsistent.";
  } else {
    LoggerStream(logger(), Level::DEBUG) << "Existing SQLite cache '" << cacheFile.string() << "' found to be incompatible.";
  }
  return generateSQLiteCacheTmpIfNecessary(mainFile, prefs, creation);
}

PlacedCache generateSQLiteCacheTmpIfNecessary(const fs::path& givenMainFile, const VariablesPrefs& prefs,
                                              const CacheFileCreation& creation) {
  checkIfQdxExists(givenMainFile);
  const fs::path mainFile = canonicalMainFile(givenMainFile);
  const fs::path cacheFile = cachePathOf(mainFile);
  const fs::path directory = cacheFile.parent_path().empty() ? fs::path(".") : cacheFile.parent_path();
  // A stop waits from before the build file exists until the finished cache has its name, so that
  // it never ends the program with a build file left behind.
  const CacheBuildStop::ActiveBuild active;
  CacheBuildStop::throwIfStopped();
  // Creating the build file is the test whether the directory can take a cache.
  const std::optional<fs::path> buildFile =
      createUniqueFile(directory, "." + cacheFile.filename().string() + ".%%%%-%%%%-%%%%-%%%%.building", creation);
  if (!buildFile) {
    LoggerStream(logger(), Level::INFO) << "Directory of QDX file, " << quotedPath(fs::absolute(directory))
                                        << ", write-protected (" << std::strerror(errno) << ").";
    return generateTmpSQLiteCache(mainFile, prefs, creation);
  }
  LoggerStream(logger(), Level::INFO) << "Generating new SQLite cache in analysis directory: " << cacheFile.string();
  PlacedCache placed{generateSQLiteCache(mainFile, *buildFile, prefs), cacheFile, false, nullptr};
  // Only a regular file (or nothing) is replaced; the rename never follows a link.
  boost::system::error_code ec;
  const fs::file_type existing = fs::symlink_status(cacheFile, ec).type();
  if (existing == fs::file_not_found || existing == fs::regular_file) {
    // A rollback journal left beside the old cache would be played back into the new one.
    const fs::path journal(cacheFile.string() + "-journal");
    if (fs::symlink_status(journal, ec).type() == fs::regular_file) fs::remove(journal, ec);
    fs::rename(*buildFile, cacheFile, ec);
  }
  if ((existing != fs::file_not_found && existing != fs::regular_file) || ec) {
    // Something else took the name meanwhile: the cache serves this opening only.
    LoggerStream(logger(), Level::INFO) << "Can't put the new cache in place as " << quotedPath(cacheFile)
                                        << "; using it as a temporary cache.";
    placed.file = *buildFile;
    placed.temporary = true;
    placed.temporaryFile = std::make_shared<TemporaryCacheFile>(*buildFile);
  }
  return placed;
}

PlacedCache generateTmpSQLiteCache(const fs::path& givenMainFile, const VariablesPrefs& prefs,
                                   const CacheFileCreation& creation) {
  checkIfQdxExists(givenMainFile);
  const fs::path mainFile = canonicalMainFile(givenMainFile);
  // One temporary cache per acquisition serves every opening it suits.
  if (std::shared_ptr<TemporaryCacheFile> shared = findTemporaryCache(mainFile, prefs)) {
    LoggerStream(logger(), Level::DEBUG) << "Sharing the temporary SQLite cache " << quotedPath(shared->file()) << ".";
    try {
      return PlacedCache{openExisting(shared->file()), shared->file(), true, shared};
    } catch (const CppSQLite3Exception& e) {
      throwConverted(e, shared->file());
    }
  }
  const VariablesPrefs built = widenedPrefs(mainFile, prefs);
  // As for a cache in the analysis directory, a stop waits from before the file exists.
  const CacheBuildStop::ActiveBuild active;
  CacheBuildStop::throwIfStopped();
  // The temporary folder itself may be reached through a link (as /tmp often is).
  const fs::path directory = fs::canonical(fs::temp_directory_path());
  const std::optional<fs::path> cacheFile = createUniqueFile(directory, "%%%%-%%%%-%%%%-%%%%-qdx.sqlite", creation);
  if (!cacheFile) {
    const int error = errno;
    tims::withFilePath(directory.string(), [&] {
      QARN_THROW(Qdx2SqlCacheError("Can't create a cache file in the temporary folder '" + directory.string() +
                                   "': " + std::strerror(error)));
    });
  }
  LoggerStream(logger(), Level::INFO) << "Generating new SQLite cache in tmpdir: " << cacheFile->string();
  PlacedCache placed{generateSQLiteCache(mainFile, *cacheFile, built), *cacheFile, true,
                     std::make_shared<TemporaryCacheFile>(*cacheFile)};
  registerTemporaryCache(mainFile, built, placed.temporaryFile);
  return placed;
}

}  // namespace qarn::io::qdx2sql
