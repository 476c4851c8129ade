#pragma once

#include <string>

class CppSQLite3DB;

namespace qarn::io::tims {

/// Throws std::runtime_error "<path> is damaged: PRAGMA quick_check: <report>" with the path
/// attached when the store's database open on `db` fails SQLite's quick check. A malformed page
/// would otherwise fail some later query with a bare SQLite error, or pass unnoticed when only
/// rows that are never read lie on it. The check reads the whole database file, so a file is
/// checked once per process as long as its size and modification time stay the same: every reader
/// of one run opens the store again.
void checkStoreIntact(CppSQLite3DB& db, const std::string& path);

}  // namespace qarn::io::tims
