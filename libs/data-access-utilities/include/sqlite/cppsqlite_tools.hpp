#pragma once

#include <sqlite/cppsqlite3_db.hpp>
#include <sqlite/cppsqlite3_statement.hpp>
#include <sqlite/cppsqlite_bound_value.hpp>

#include <boost/optional.hpp>

#include <initializer_list>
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

/// The same checked queries with values bound to the "?" placeholders of `sql`, in order, so that
/// a value read from outside never becomes part of the SQL text:
///
///     simpleCheckedQuery<std::string>(db, "SELECT Value FROM Properties WHERE Frame = ? AND Key = ?", {frame, key});
///
/// The number of values must equal the number of placeholders (std::invalid_argument otherwise).
/// Failure messages end with the SQL text followed by the bound values, as in
/// "Query result unexpectedly empty: SELECT ... WHERE Key = ? [bound: 'key']".
template <class T>
boost::optional<T> simpleCheckedOptionalQuery(CppSQLite3DB& db, const std::string& sql,
                                              std::initializer_list<BoundValue> values);

template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql, std::initializer_list<BoundValue> values);

/// The same checked queries on `statement`, compiled from `sql` once and kept by the caller for
/// queries that run again and again; `sql` only names it in failure messages. The statement is
/// reset before its values are bound and again on every way out, so that no read stays open
/// between two calls.
template <class T>
boost::optional<T> simpleCheckedOptionalQuery(CppSQLite3Statement& statement, const std::string& sql,
                                              std::initializer_list<BoundValue> values);

template <class T>
T simpleCheckedQuery(CppSQLite3Statement& statement, const std::string& sql, std::initializer_list<BoundValue> values);

}  // namespace qarn::cppsqlite
