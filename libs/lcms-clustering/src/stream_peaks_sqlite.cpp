/*
 * Prepares an SQLite file for peaks, which can live in a private temporary folder. createFile
 * makes the folder and an empty file and returns its path, Init opens a path, creates the table
 * and leaves a transaction open, and discard closes the database and deletes what createFile made.
 * folder_ and file_ record what there is to delete and are empty when there is nothing.
 */
#include <lcms-clustering/stream_peaks_sqlite.hpp>

#include <lcms-clustering/detail/throw_functions.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace qarn {

std::string StreamPeaksSQlite::createFile(std::string const& parent) {
  std::string base = parent;
  if (base.empty()) {
    std::error_code ec;
    base = std::filesystem::temp_directory_path(ec).string();
    if (ec) fail("no temporary folder: " + ec.message());
  }
  std::string folderTemplate = (std::filesystem::path(base) / "qarn-clusters-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so it needs a writable, null-terminated
  // buffer.
  std::vector<char> folder(folderTemplate.begin(), folderTemplate.end());
  folder.push_back('\0');
  if (::mkdtemp(folder.data()) == nullptr)
    fail("cannot create a private folder in " + base + ": " + std::strerror(errno));
  folder_ = folder.data();
  std::string const fileTemplate = folder_ + "/peaksXXXXXX" + nameSuffix;
  std::vector<char> file(fileTemplate.begin(), fileTemplate.end());
  file.push_back('\0');
  int const fd = ::mkstemps(file.data(), static_cast<int>(std::strlen(nameSuffix)));
  if (fd < 0) {
    // rmdir may overwrite errno, so the cause is saved first. folder_ is cleared so that discard
    // does not try again, and the message takes the name from the buffer.
    int const error = errno;
    ::rmdir(folder_.c_str());
    folder_.clear();
    fail("cannot create a file in " + std::string(folder.data()) + ": " + std::strerror(error));
  }
  ::close(fd);
  file_ = file.data();
  return file_;
}

void StreamPeaksSQlite::Init(std::string const& path) {
  try {
    db_.open(path, CppSQLite3DB::OpenMode::ReadWrite);
    // Both settings must come before BEGIN, since SQLite does not change them inside a
    // transaction.
    db_.execDML("PRAGMA journal_mode=OFF");
    db_.execDML("PRAGMA synchronous=OFF");
    CreateTables();
    db_.execDML("BEGIN TRANSACTION");
  } catch (CppSQLite3Exception const& e) {
    fail(e.what());
  }
  rows = 0;
}

void StreamPeaksSQlite::CreateTables() {
  db_.execDML(
      "CREATE TABLE Peaks ("
      "ClusterId INT,"
      "Rt REAL,"
      "K0 REAL,"
      "Mz REAL,"
      "Intensity REAL,"
      "PeakId INT,"
      "ParentId INT);");
}

void StreamPeaksSQlite::discard() noexcept {
  try {
    db_.close();
  } catch (...) {
  }
  // The file goes first, as rmdir removes only an empty folder.
  if (!file_.empty()) ::unlink(file_.c_str());
  if (!folder_.empty()) ::rmdir(folder_.c_str());
  file_.clear();
  folder_.clear();
}

logging::Logger& StreamPeaksSQlite::logger() {
  static logging::Logger instance = logging::Logger::getLogger("qarn.algorithm.clustering.tims.io");
  return instance;
}

void StreamPeaksSQlite::fail(std::string const& reason) {
  logging::LoggerStream(logger(), logging::Level::ERROR) << reason;
  algorithm::timsclustering::throwRuntime("StreamSQlite::Init() : " + reason);
}

}  // namespace qarn
