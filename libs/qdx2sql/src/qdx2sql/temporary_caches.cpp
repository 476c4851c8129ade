/*
 * Shares temporary SQLite caches between users of the same main file and deletes each file when
 * its last owner lets go. A process-wide registry, guarded by one mutex, maps the main file to a
 * weak reference, the variables the cache holds and the source file sizes. A lookup succeeds only
 * if all three still fit; otherwise a caller can widen its request, build a new cache and register
 * it. While a TemporaryCacheScope is open, newly registered caches are kept alive as well.
 */
#include "qdx2sql/temporary_caches.hpp"

#include "qdx2sql/cache_checks.hpp"

#include <qdx2sql/temporary_cache_scope.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <vector>

namespace qarn::io::qdx2sql {

namespace {

namespace fs = boost::filesystem;
using logging::Level;
using logging::LoggerStream;

using FileSizes = std::array<std::uintmax_t, 3>;

/// The sizes of the main, index and extra file; all ones (never a real size triple) when one of
/// them cannot be read.
FileSizes sizesOf(const fs::path& mainFile) {
  FileSizes sizes{};
  const char* extensions[] = {".qdx", ".qdx_idx", ".qdx_xtr"};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    boost::system::error_code ec;
    fs::path file = mainFile;
    // The main file keeps the path it was given; only the other two names are derived, as in
    // run.qdx to run.qdx_idx.
    if (i != 0) file.replace_extension(extensions[i]);
    sizes[i] = fs::file_size(file, ec);
    if (ec) sizes[i] = static_cast<std::uintmax_t>(-1);
  }
  return sizes;
}

// Tells whether a cache built for `held` can serve `asked`. A named list never counts as covering
// a request for all variables. std::includes needs both lists sorted in the same order.
bool covers(const VariablesPrefs& held, const VariablesPrefs& asked) {
  if (held.allVariables()) return true;
  if (asked.allVariables()) return false;
  return std::includes(held.requestedVariables.begin(), held.requestedVariables.end(), asked.requestedVariables.begin(),
                       asked.requestedVariables.end());
}

// The reference is weak so that registration alone does not keep a cache file on disk. The sizes
// are those found at registration.
struct Entry {
  std::weak_ptr<TemporaryCacheFile> cache;
  VariablesPrefs prefs;
  FileSizes sizes{};
};

struct Registry {
  std::mutex mutex;
  std::map<fs::path, Entry> entries;
  int scopes = 0;
  /// The caches kept alive by the scopes.
  std::vector<std::shared_ptr<TemporaryCacheFile>> held;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

logging::Logger& logger() {
  static logging::Logger instance = logging::Logger::getLogger("qarn.io.qdx2sql");
  return instance;
}

}  // namespace

TemporaryCacheFile::TemporaryCacheFile(fs::path file) : file_(std::move(file)) {}

TemporaryCacheFile::~TemporaryCacheFile() {
  // A kept file outlives its owner object.
  if (kept_) return;
  // An exception leaving a destructor would end the process, so failures are only logged.
  try {
    LoggerStream(logger(), Level::INFO) << "Deleting temporary SQLite database '" << quotedPath(file_)
                                        << "' after last user finished.";
    boost::system::error_code ec;
    const fs::path journal(file_.string() + "-journal");
    // The link itself is examined, not its target, so a symbolic link or directory of that name is
    // left alone. Errors on the journal are ignored and do not stop the removal of the database.
    if (fs::symlink_status(journal, ec).type() == fs::regular_file) fs::remove(journal, ec);
    fs::remove(file_);
  } catch (const fs::filesystem_error& e) {
    LoggerStream(logger(), Level::INFO) << "Can't delete: " << e.what();
  } catch (...) {
    LoggerStream(logger(), Level::ERROR) << "Caught unspecified exception.";
  }
}

std::shared_ptr<TemporaryCacheFile> findTemporaryCache(const fs::path& mainFile, const VariablesPrefs& prefs) {
  Registry& r = registry();
  std::shared_ptr<TemporaryCacheFile> cache;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.entries.find(mainFile);
    if (it == r.entries.end()) return nullptr;
    cache = it->second.cache.lock();
    // A size that differs from the registered one means a source file has changed since, so the
    // cache no longer counts as a match.
    if (!cache || !covers(it->second.prefs, prefs) || it->second.sizes != sizesOf(mainFile)) cache.reset();
  }
  return cache;
}

// Returns the request joined with what a live cache already holds: held {a, b} and asked {b, c}
// give {a, b, c}. As a new cache replaces the registered one, this keeps earlier requests covered.
VariablesPrefs widenedPrefs(const fs::path& mainFile, const VariablesPrefs& prefs) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.entries.find(mainFile);
  if (it == r.entries.end() || it->second.cache.expired() || prefs.allVariables()) return prefs;
  if (it->second.prefs.allVariables()) return it->second.prefs;
  VariablesPrefs widened = prefs;
  widened.requestedVariables.insert(it->second.prefs.requestedVariables.begin(), it->second.prefs.requestedVariables.end());
  return widened;
}

void registerTemporaryCache(const fs::path& mainFile, const VariablesPrefs& prefs,
                            const std::shared_ptr<TemporaryCacheFile>& cache) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Entries of caches that are gone are dropped on the way.
  for (auto it = r.entries.begin(); it != r.entries.end();) {
    it = it->second.cache.expired() ? r.entries.erase(it) : std::next(it);
  }
  // Replaces an earlier entry for this file. The earlier cache lives on while someone still owns
  // it, but can no longer be found here.
  r.entries[mainFile] = Entry{cache, prefs, sizesOf(mainFile)};
  if (r.scopes > 0) r.held.push_back(cache);
}

// Scopes are counted, so they may nest or overlap. Caches registered before the first one opens
// are not held by it.
TemporaryCacheScope::TemporaryCacheScope() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  ++r.scopes;
}

TemporaryCacheScope::~TemporaryCacheScope() {
  Registry& r = registry();
  std::vector<std::shared_ptr<TemporaryCacheFile>> released;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    // With two scopes open, the first to end brings the count to 1 and releases nothing; the
    // second brings it to 0 and takes over the whole list. A cache that still has another owner
    // survives this.
    if (--r.scopes == 0) released.swap(r.held);
  }
  // Deleting the files happens outside the lock (it logs and touches the file system).
}

}  // namespace qarn::io::qdx2sql
