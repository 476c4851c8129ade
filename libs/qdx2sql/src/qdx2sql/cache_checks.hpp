#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

class CppSQLite3DB;
class CppSQLite3Query;

// Reading an existing cache as the untrusted file it is: its schema objects must be exactly those
// the generator creates, and the values the readers compute with must have the storage class they
// are written with.
namespace qarn::io::qdx2sql {

/// Throws Qdx2SqlCacheError naming the cache unless the tables, view and indexes of `db` are
/// exactly those of the cache schema (same kind, same SQL text). A table replaced by a view, an
/// added view or trigger, an altered table all fail; statistics tables of ANALYZE are ignored.
void checkCacheSchemaObjects(CppSQLite3DB& db, const boost::filesystem::path& cacheFile);

/// A column of the current row that must hold an integer (not NULL, not text or a blob);
/// otherwise Qdx2SqlCacheError "The SQLite cache '<cache>' holds no integer in <what>.".
std::int64_t requireInteger(const CppSQLite3Query& query, int column, const std::string& what,
                            const boost::filesystem::path& cacheFile);

/// The same for a column that may also be NULL: true with `out` set for an integer, false for NULL.
bool optionalInteger(const CppSQLite3Query& query, int column, const std::string& what,
                     const boost::filesystem::path& cacheFile, std::int64_t& out);

/// Throws Qdx2SqlCacheError "The SQLite cache '<cache>' <problem>" with the cache attached.
[[noreturn]] void throwCacheError(const boost::filesystem::path& cacheFile, const std::string& problem);

/// A path as log lines show it: in double quotes, with an ampersand before every double quote and
/// ampersand inside it.
std::string quotedPath(const boost::filesystem::path& path);

}  // namespace qarn::io::qdx2sql
