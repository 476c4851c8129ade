// Generates the SQLite cache of a small generated acquisition with one of its three files
// replaced by the input (its first byte chooses which), inside a private temporary folder.
//
// A generation must end with a committed cache whose Info row reads back, or with one of the
// documented errors (the readers' format and file errors, the converted SQLite error, the
// runtime errors of inconsistent conditions and calibrations, the date errors), after which the
// cache file is gone. Anything else aborts.

#include "cache_generation_acquisition.hpp"

#include <qdx2sql/cache_generation.hpp>

#include <qdxsynth/generator.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

using cache_fuzz::require;
using cache_fuzz::writeAll;

std::vector<char> readAll(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The private folder with the generated acquisition and its files' original bytes; removed at
/// exit.
struct Workspace : cache_fuzz::AcquisitionFolder {
  std::vector<std::vector<char>> originals;

  Workspace() : AcquisitionFolder("qarn-fuzz-qdx-cache-") {
    for (const char* name : cache_fuzz::kFileNames) originals.push_back(readAll(directory / name));
  }
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

bool infoReadsBack(CppSQLite3DB& db) {
  CppSQLite3Query q = db.execQuery("SELECT SchemaVersion FROM Info");
  return !q.eof() && std::string(q.getStringField(0)) == "1.6.2d";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  Workspace& w = workspace();
  const std::size_t which = data[0] % cache_fuzz::kFileNames.size();
  const fs::path replaced = w.directory / cache_fuzz::kFileNames[which];
  const fs::path cache = w.directory / "analysis.sqlite";
  writeAll(replaced, reinterpret_cast<const char*>(data + 1), size - 1, "the replaced file is written");
  const int fd = ::open(cache.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  require(fd >= 0, "the cache file is created");
  ::close(fd);

  bool generated = false;
  try {
    std::unique_ptr<CppSQLite3DB> db = qarn::io::qdx2sql::generateSQLiteCache(w.directory / "analysis.qdx", cache, {});
    require(db && infoReadsBack(*db), "a generated cache has its Info row");
    generated = true;
  } catch (const std::runtime_error&) {
    // Format, file, cache and SQLite errors, inconsistent conditions, calibration errors.
  } catch (const std::out_of_range&) {
    // Invalid acquisition date or time-zone offset.
  }
  boost::system::error_code ec;
  require(generated == fs::exists(cache, ec), "a failed generation removes its cache file");
  require(!fs::exists(fs::path(cache.string() + "-journal"), ec), "no journal is left");
  fs::remove(cache, ec);
  writeAll(replaced, w.originals[which].data(), w.originals[which].size(), "the replaced file is written");
  return 0;
}
