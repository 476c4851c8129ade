#pragma once

#include <sqlite/cppsqlite3_db.hpp>

#include <boost/optional.hpp>

#include <string>

namespace qarn::cppsqlite {

/// Runs a query that must yield at most one row and returns the value of its first column converted
/// to T, or nothing when there is no row. Fails (std::runtime_error) on a NULL value, a text that
/// does not convert to T (negative text for unsigned T included) and a second row. SQLite failures
/// pass through as CppSQLite3Exception. Available for bool, int, long, long long, unsigned int,
/// unsigned long, unsigned long long and std::string.
template <class T>
boost::optional<T> simpleCheckedOptionalQuery(CppSQLite3DB& db, const std::string& sql);

/// As simpleCheckedOptionalQuery, but a query without a row fails too.
template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql);

}  // namespace qarn::cppsqlite
