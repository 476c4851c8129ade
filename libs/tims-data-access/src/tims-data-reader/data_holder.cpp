#include <tims-data-reader/data_holder.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/sys/regular_file.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace qarn::io::tims {

namespace fs = boost::filesystem;

namespace {

[[noreturn]] void fileError(const std::string& message, const std::string& path) {
  QARN_THROW(boost::enable_error_info(std::runtime_error(message)) << FilePathInfo(path));
}

}  // namespace

DataHolder::DataHolder(const fs::path& analysisDirectory, bool isTdf)
    : db_(std::make_shared<CppSQLite3DB>()), isTdf_(isTdf) {
  // status() reports a missing path (also behind a component that is not a directory) as "not
  // found" and throws for every other file-system error.
  const fs::file_status status = fs::status(analysisDirectory);
  if (!fs::exists(status)) fileError("Specified analysis directory does not exist.", analysisDirectory.string());
  if (!fs::is_directory(status)) fileError("Specified path is not a directory.", analysisDirectory.string());

  databasePath_ = (analysisDirectory / (isTdf ? "analysis.tdf" : "analysis.tsf")).string();
  binaryPath_ = (analysisDirectory / (isTdf ? "analysis.tdf_bin" : "analysis.tsf_bin")).string();
  if (!fs::exists(databasePath_)) fileError(databasePath_ + " doesn't exist.", databasePath_);
  if (!fs::exists(binaryPath_)) fileError(binaryPath_ + " doesn't exist.", binaryPath_);
  // A FIFO, a device or a directory in place of a file would block the open or never end a read.
  for (std::string const* path : {&databasePath_, &binaryPath_}) {
    if (std::string const why = qarn::sys::notARegularFile(*path); !why.empty()) {
      fileError(*path + " is not a regular file: " + why + ".", *path);
    }
  }

  withFilePath(databasePath_, [&] {
    db_->open(databasePath_, CppSQLite3DB::OpenMode::ReadOnly);
    db_->execDML("PRAGMA busy_timeout=15000");
    // A table replaced by a view could run a query without end: the store is read from tables only.
    db_->refuseViews();
    schemaMajor_ = cppsqlite::simpleCheckedQuery<int>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'");
    schemaMinor_ = cppsqlite::simpleCheckedQuery<int>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'");
    if (schemaMajor_ > 3) {
      QARN_THROW(std::runtime_error("TDF schema version " + std::to_string(schemaMajor_) + "." +
                                    std::to_string(schemaMinor_) + " not supported."));
    }
  });

  stream_.open(binaryPath_, std::ios::in | std::ios::binary);
  if (!stream_.is_open()) fileError("Can't open file: " + binaryPath_ + " for reading.", binaryPath_);
}

template <class T>
T DataHolder::getGlobalMetadatumRequired(const std::string& key) const {
  return withFilePath(databasePath_, [&] {
    return cppsqlite::simpleCheckedQuery<T>(*db_, "SELECT Value FROM GlobalMetadata WHERE Key=?", {key});
  });
}

template bool DataHolder::getGlobalMetadatumRequired<bool>(const std::string&) const;
template int DataHolder::getGlobalMetadatumRequired<int>(const std::string&) const;

}  // namespace qarn::io::tims
