#pragma once

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/path.hpp>

#include <fstream>
#include <memory>
#include <string>

namespace qarn::io::tims {

/// An opened frame store ("analysis.tdf" + "analysis.tdf_bin") or spectra store ("analysis.tsf"
/// + "analysis.tsf_bin"): the database, opened read-only, and the binary file, opened for
/// binary reading. Nothing in the acquisition is created or changed. Shared by the components of
/// one reader, which serve one thread at a time.
class DataHolder {
 public:
  /// Opens the store in `analysisDirectory`; `isTdf` selects the frame store files. Throws
  /// std::runtime_error "Specified analysis directory does not exist." / "Specified path is not
  /// a directory." / <file path> " doesn't exist." / "TDF schema version <major>.<minor> not
  /// supported." (major above 3) / "Can't open file: <path> for reading.", SQLite's and the
  /// checked query's errors for a database that cannot be read. The connection reads tables only:
  /// a statement of any reader of the store that reads a view fails (CppSQLite3DB::refuseViews).
  /// Errors about a store file carry its path (FilePathInfo). A failed construction leaves
  /// nothing open.
  DataHolder(const boost::filesystem::path& analysisDirectory, bool isTdf);
  DataHolder(const DataHolder&) = delete;
  DataHolder& operator=(const DataHolder&) = delete;

  int getSchemaVersionMajor() const { return schemaMajor_; }
  int getSchemaVersionMinor() const { return schemaMinor_; }

  /// The global metadatum `key` through a bound checked single-value query: fails on a missing
  /// key, a NULL or an unconvertible value (a bool must read as 0 or 1). T is bool or int.
  template <class T>
  T getGlobalMetadatumRequired(const std::string& key) const;

  const std::shared_ptr<CppSQLite3DB>& getDb() const { return db_; }
  /// The binary file, shared by every block reader of the store.
  std::ifstream& getStream() { return stream_; }
  bool isTdf() const { return isTdf_; }
  const std::string& getDatabasePath() const { return databasePath_; }
  const std::string& getBinaryPath() const { return binaryPath_; }

 private:
  std::shared_ptr<CppSQLite3DB> db_;
  int schemaMajor_ = 0;
  int schemaMinor_ = 0;
  std::ifstream stream_;
  bool isTdf_;
  std::string databasePath_;
  std::string binaryPath_;
};

}  // namespace qarn::io::tims
