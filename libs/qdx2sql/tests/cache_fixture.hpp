#pragma once

// Caches generated from qdx-synth acquisitions in a temporary folder, and plain-SQL reading of
// what they hold.

#include <qdx2sql/cache_generation.hpp>

#include "synth_fixture.hpp"

#include <qdxsynth/options.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cache_test {

/// Creates an empty file exclusively, as the cache placement does before a generation.
inline void createCacheFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  ::close(fd);
}

/// One field of a result row; nothing for NULL. Numbers read as SQLite's text of them.
using Field = std::optional<std::string>;
using Rows = std::vector<std::vector<Field>>;

inline Rows rows(const std::string& path, const std::string& sql) {
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
  Rows out;
  for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) {
    std::vector<Field> row;
    for (int i = 0; i < q.numFields(); ++i) {
      if (q.fieldIsNull(i)) {
        row.emplace_back();
      } else {
        int length = 0;
        const unsigned char* data = q.fieldDataType(i) == 4 ? q.getBlobField(i, length) : nullptr;
        row.emplace_back(data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length))
                              : std::string(q.getStringField(i)));
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

/// The first field of a query that yields one row; throws otherwise.
inline Field field(const std::string& path, const std::string& sql) {
  const Rows r = rows(path, sql);
  if (r.size() != 1 || r[0].empty()) throw std::runtime_error("not one row: " + sql);
  return r[0][0];
}

inline long long integer(const std::string& path, const std::string& sql) {
  const Field f = field(path, sql);
  if (!f) throw std::runtime_error("NULL: " + sql);
  return std::stoll(*f);
}

/// A generated acquisition with its truth, and the cache generated from it.
class Acquisition : public synth_test::GeneratedAcquisition {
 public:
  explicit Acquisition(qdxsynth::Options options) : GeneratedAcquisition(std::move(options), "qdx2sql-cache") {}

  std::string cacheFile() const { return directory() + "/analysis.sqlite"; }

  /// Creates the cache file and generates the cache into it; returns the log lines.
  std::string generateCache(const qarn::io::qdx2sql::VariablesPrefs& prefs = {}) const {
    createCacheFile(cacheFile());
    return qarn::test_support::capturedLog(
        [&] { qarn::io::qdx2sql::generateSQLiteCache(mainFile(), cacheFile(), prefs); });
  }
};

inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string bytesOf(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

}  // namespace cache_test
