#include "qdx2sql/cache_checks.hpp"

#include "qdx2sql/cache_schema.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace qarn::io::qdx2sql {

namespace {

/// Kind and SQL text of every schema object by name.
using SchemaObjects = std::map<std::string, std::pair<std::string, std::string>>;

SchemaObjects schemaObjectsOf(CppSQLite3DB& db) {
  SchemaObjects objects;
  CppSQLite3Query q =
      db.execQuery("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%' ORDER BY name");
  for (; !q.eof(); q.nextRow()) {
    objects[q.getStringField(1)] = {q.getStringField(0), q.getStringField(2, "")};
  }
  return objects;
}

const SchemaObjects& referenceSchemaObjects() {
  static const SchemaObjects reference = [] {
    CppSQLite3DB db;
    db.open(":memory:");
    createCacheTables(db);
    createCacheIndexes(db);
    return schemaObjectsOf(db);
  }();
  return reference;
}

}  // namespace

void throwCacheError(const boost::filesystem::path& cacheFile, const std::string& problem) {
  tims::withFilePath(cacheFile.string(), [&] {
    QARN_THROW(Qdx2SqlCacheError("The SQLite cache '" + cacheFile.string() + "' " + problem));
  });
  std::abort();  // not reached: withFilePath rethrows
}

void checkCacheSchemaObjects(CppSQLite3DB& db, const boost::filesystem::path& cacheFile) {
  const SchemaObjects& reference = referenceSchemaObjects();
  const SchemaObjects found = schemaObjectsOf(db);
  for (const auto& [name, object] : found) {
    const auto expected = reference.find(name);
    if (expected == reference.end()) {
      throwCacheError(cacheFile, "holds the " + object.first + " '" + name + "', which the cache schema does not define.");
    }
    if (expected->second != object) {
      throwCacheError(cacheFile, "defines '" + name + "' as a " + object.first + " other than the " +
                                     expected->second.first + " of the cache schema.");
    }
  }
  for (const auto& [name, object] : reference) {
    if (!found.count(name)) throwCacheError(cacheFile, "lacks the " + object.first + " '" + name + "' of the cache schema.");
  }
}

bool optionalInteger(const CppSQLite3Query& query, int column, const std::string& what,
                     const boost::filesystem::path& cacheFile, std::int64_t& out) {
  const int type = query.fieldDataType(column);
  if (type == SQLITE_NULL) return false;
  if (type != SQLITE_INTEGER) throwCacheError(cacheFile, "holds no integer in " + what + ".");
  out = query.getInt64Field(column);
  return true;
}

std::int64_t requireInteger(const CppSQLite3Query& query, int column, const std::string& what,
                            const boost::filesystem::path& cacheFile) {
  std::int64_t value = 0;
  if (!optionalInteger(query, column, what, cacheFile, value)) throwCacheError(cacheFile, "holds no integer in " + what + ".");
  return value;
}

std::string quotedPath(const boost::filesystem::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '"' || c == '&') out += '&';
    out += c;
  }
  return out + "\"";
}

}  // namespace qarn::io::qdx2sql
