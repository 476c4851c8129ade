#include <qdx2sql/cache_generation.hpp>

#include "qdx2sql/cache_generator.hpp"
#include "qdx2sql/cache_schema.hpp"

#include <qdx2sql/cache_build_stop.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <sqlite/cppsqlite3_db.hpp>

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

namespace qarn::io::qdx2sql {

namespace {

namespace fs = boost::filesystem;

fs::path journalOf(const fs::path& cacheFile) { return fs::path(cacheFile.string() + "-journal"); }

/// Throws Qdx2SqlCacheError, with the cache file attached, unless `cacheFile` is an empty regular
/// file (not a link) without a rollback journal beside it (which SQLite would play back into it).
void checkGivenCacheFile(const fs::path& cacheFile) {
  tims::withFilePath(cacheFile.string(), [&] {
    boost::system::error_code ec;
    const fs::file_status status = fs::symlink_status(cacheFile, ec);
    if (status.type() != fs::regular_file || fs::file_size(cacheFile, ec) != 0 || ec) {
      QARN_THROW(Qdx2SqlCacheError("The cache file '" + cacheFile.string() +
                                   "' is not an empty regular file created for the cache."));
    }
    if (fs::symlink_status(journalOf(cacheFile), ec).type() != fs::file_not_found) {
      QARN_THROW(Qdx2SqlCacheError("The cache file '" + cacheFile.string() + "' has a journal beside it."));
    }
  });
}

/// Turns an error of the SQLite wrapper into the cache error, the wrapper's text kept.
[[noreturn]] void throwConvertedCppSQLite3Exception(const CppSQLite3Exception& e, const fs::path& cacheFile) {
  tims::withFilePath(cacheFile.string(), [&] {
    QARN_THROW(Qdx2SqlCacheError(std::string("Caught unexpected CppSQLite3Exception: ") + e.what()));
  });
  std::abort();  // not reached: withFilePath rethrows
}

/// Closes the connection without commit (rolling the generation back) and removes the cache file
/// and a journal left beside it, which this generation made.
void discard(std::unique_ptr<CppSQLite3DB>& db, const fs::path& cacheFile) noexcept {
  db.reset();
  boost::system::error_code ec;
  for (const fs::path& p : {cacheFile, journalOf(cacheFile)}) {
    if (fs::symlink_status(p, ec).type() == fs::regular_file) fs::remove(p, ec);
  }
}

}  // namespace

std::unique_ptr<CppSQLite3DB> generateSQLiteCache(const boost::filesystem::path& mainFile,
                                                  const boost::filesystem::path& cacheFile, const VariablesPrefs& prefs) {
  checkGivenCacheFile(cacheFile);
  // Until the files of a stopped build are removed, the program's stop waits for it.
  const CacheBuildStop::ActiveBuild active;
  CacheBuildStop::throwIfStopped();
  auto db = std::make_unique<CppSQLite3DB>();
  try {
    try {
      // The file exists already: nothing is created, and a link put in its place is refused.
      db->open_v2(cacheFile.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
      db->execDML("BEGIN TRANSACTION");
      {
        CacheGenerator generator(logging::Logger::getLogger("qarn.io.qdx2sql.CacheGenerator"), *db,
                                 std::make_shared<AcquisitionKeyMap>());
        createCacheTables(*db);
        generator.prepareStatements();
        if (!prefs.requestedVariables.empty()) {
          CppSQLite3Statement insert = db->compileStatement("INSERT INTO RequestedVariables (RequestedVariable) VALUES (?)");
          for (const std::string& name : prefs.requestedVariables) {
            insert.bind(1, std::string_view(name));
            insert.execDML();
            insert.reset();
          }
        }
        generator.fillSqlCacheFromQdx(mainFile, prefs.allVariables(), prefs.requestedVariables);
        generator.finalizeStatements();
      }
      CacheBuildStop::throwIfStopped();
      db->execDML("COMMIT TRANSACTION");
    } catch (const CppSQLite3Exception& e) {
      throwConvertedCppSQLite3Exception(e, cacheFile);
    }
  } catch (...) {
    discard(db, cacheFile);
    throw;
  }
  return db;
}

}  // namespace qarn::io::qdx2sql
