#pragma once

#include <sqlite/cppsqlite3_db.hpp>

#include <optional>
#include <string>

namespace qarn::cppsqlite {

/// Runs "PRAGMA quick_check" on the open database `db` and returns what it reports when the
/// database is damaged: its rows joined by "; " (at most the first few), or the text of the
/// SQLITE_CORRUPT error that stopped the check (a zeroed page may make the schema itself
/// unreadable). Nothing when the check says "ok". Other SQLite errors (busy, not a database)
/// pass through as CppSQLite3Exception. The check reads every page of the file once and changes
/// nothing; it is meant for databases read or written whole, before their first use.
std::optional<std::string> quickCheckFailure(CppSQLite3DB& db);

/// The same check, its failure as the sentence that names the damaged database `file`:
/// "<file> is damaged: PRAGMA quick_check: <report>".
std::optional<std::string> quickCheckDamage(CppSQLite3DB& db, std::string const& file);

}  // namespace qarn::cppsqlite
