#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>
#include <set>
#include <string>

class CppSQLite3DB;

namespace qarn::io::qdx2sql {

/// Which acquisition variables a cache holds: all of them (`selection` kAllVariables), or the
/// documented ones plus those named in `requestedVariables`.
struct VariablesPrefs {
  static constexpr unsigned kAllVariables = 2;

  unsigned selection = 0;
  std::set<std::string> requestedVariables;

  bool allVariables() const { return selection == kAllVariables; }
};

/// Converts an older-format acquisition (the main file `mainFile` with its index and extra file
/// beside it) into the SQLite cache, in one transaction, and returns the open connection on the
/// committed cache.
///
/// `cacheFile` must be an empty regular file (not a link) that the caller created exclusively
/// for this cache; the generator never creates, replaces or follows another file. Anything else
/// fails with Qdx2SqlCacheError before the file is touched. After any other failure the
/// generation is rolled back and `cacheFile` is removed; the error passes on: the format errors
/// of the readers (Qdx2SqlFileFormatError, file errors), Qdx2SqlCacheError
/// "Caught unexpected CppSQLite3Exception: <the SQLite wrapper's text>" for an SQLite error, and
/// the runtime errors of inconsistent conditions, dates and calibrations.
std::unique_ptr<CppSQLite3DB> generateSQLiteCache(const boost::filesystem::path& mainFile,
                                                  const boost::filesystem::path& cacheFile, const VariablesPrefs& prefs);

}  // namespace qarn::io::qdx2sql
