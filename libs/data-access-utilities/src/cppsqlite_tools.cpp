/*
 * Runs a query that should give one value, checks the shape of its result and converts it to the
 * requested type. The forms with bound values meet in the one that takes a statement; the database
 * forms compile a statement for a single call and pass it on. Reading and checking happen in
 * singleValue for queries with and without bound values, and the forms that demand a row put
 * required on top of the optional result. The template bodies live here, so the instance list at
 * the end decides which result types callers can link.
 */
#include <sqlite/cppsqlite_tools.hpp>

#include <sqlite/cppsqlite3_statement.hpp>
#include <sqlite/statement_reset_guard.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/lexical_cast.hpp>

#include <stdexcept>
#include <type_traits>

namespace qarn::cppsqlite {

namespace {

/// Boost's lexical conversion, except that unsigned types refuse negative text instead of wrapping.
template <class T>
bool convert(const char* text, T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    value = text;
    return true;
  } else {
    if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
      // Without this, Boost would turn "-1" into 4294967295 for a 32-bit unsigned int. The test
      // looks at the sign alone, so "-0" is refused too. bool counts as unsigned in the type
      // traits and is left to Boost.
      if (text[0] == '-') return false;
    }
    return boost::conversion::try_lexical_convert(text, value);
  }
}

/// The single value of the query's single row; `what` names the query in failure messages.
template <class T>
boost::optional<T> singleValue(CppSQLite3Query& query, const std::string& what) {
  if (query.eof()) return boost::none;
  // NULL is caught before the text is read: further down a null pointer becomes "", which for
  // std::string would pass as an empty value.
  if (query.fieldIsNull(0)) QARN_THROW(std::runtime_error("Query result unexpectedly NULL: " + what));
  T value{};
  const char* text = query.fieldValue(0);
  if (!convert(text ? text : "", value)) QARN_THROW(std::runtime_error("Query result has wrong type: " + what));
  // Stepping may invalidate the row's text, so the conversion is done by now. A first row that
  // fails to convert is therefore reported as wrong type even if more rows follow.
  query.nextRow();
  if (!query.eof()) QARN_THROW(std::runtime_error("Query resulted in more than one result: " + what));
  return value;
}

template <class T>
T required(boost::optional<T> value, const std::string& what) {
  if (!value) QARN_THROW(std::runtime_error("Query result unexpectedly empty: " + what));
  return std::move(*value);
}

std::string withValues(const std::string& sql, std::initializer_list<BoundValue> values) {
  std::string text = sql + " [bound: ";
  bool first = true;
  for (const BoundValue& value : values) {
    if (!first) text += ", ";
    text += value.describe();
    first = false;
  }
  return text + "]";
}

}  // namespace

template <class T>
boost::optional<T> simpleCheckedOptionalQuery(CppSQLite3DB& db, const std::string& sql) {
  CppSQLite3Query query = db.execQuery(sql);
  return singleValue<T>(query, sql);
}

template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql) {
  return required(simpleCheckedOptionalQuery<T>(db, sql), sql);
}

template <class T>
boost::optional<T> simpleCheckedOptionalQuery(CppSQLite3Statement& statement, const std::string& sql,
                                              std::initializer_list<BoundValue> values) {
  // SQLite refuses to bind to a statement that is still mid-run, and it keeps old bindings through
  // a reset. The count check below makes sure that no placeholder runs with a value from the
  // previous call.
  statement.reset();
  const int placeholders = statement.bindParameterCount();
  if (placeholders != static_cast<int>(values.size())) {
    QARN_THROW(std::invalid_argument("Bound values do not match the query's placeholders (" + std::to_string(placeholders) +
                                     " placeholders, " + std::to_string(values.size()) +
                                     " values): " + withValues(sql, values)));
  }
  int index = 1;
  for (const BoundValue& value : values) value.bindTo(statement, index++);
  // Declared before the query, so it is destroyed after it, also when singleValue throws. Failures
  // above need no guard, as the statement has not been stepped since the reset.
  const StatementResetGuard resetOnExit(statement);
  // The query steps the statement, which outlives it here.
  CppSQLite3Query query = statement.execQuery();
  return singleValue<T>(query, withValues(sql, values));
}

template <class T>
T simpleCheckedQuery(CppSQLite3Statement& statement, const std::string& sql, std::initializer_list<BoundValue> values) {
  return required(simpleCheckedOptionalQuery<T>(statement, sql, values), withValues(sql, values));
}

template <class T>
boost::optional<T> simpleCheckedOptionalQuery(CppSQLite3DB& db, const std::string& sql,
                                              std::initializer_list<BoundValue> values) {
  CppSQLite3Statement statement = db.compileStatement(sql);
  return simpleCheckedOptionalQuery<T>(statement, sql, values);
}

template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql, std::initializer_list<BoundValue> values) {
  return required(simpleCheckedOptionalQuery<T>(db, sql, values), withValues(sql, values));
}

#define QARN_CHECKED_QUERY_INSTANCES(T)                                                                        \
  template boost::optional<T> simpleCheckedOptionalQuery<T>(CppSQLite3DB&, const std::string&);                 \
  template T simpleCheckedQuery<T>(CppSQLite3DB&, const std::string&);                                          \
  template boost::optional<T> simpleCheckedOptionalQuery<T>(CppSQLite3DB&, const std::string&,                  \
                                                            std::initializer_list<BoundValue>);                 \
  template T simpleCheckedQuery<T>(CppSQLite3DB&, const std::string&, std::initializer_list<BoundValue>);        \
  template boost::optional<T> simpleCheckedOptionalQuery<T>(CppSQLite3Statement&, const std::string&,           \
                                                            std::initializer_list<BoundValue>);                 \
  template T simpleCheckedQuery<T>(CppSQLite3Statement&, const std::string&, std::initializer_list<BoundValue>);

QARN_CHECKED_QUERY_INSTANCES(bool)
QARN_CHECKED_QUERY_INSTANCES(int)
QARN_CHECKED_QUERY_INSTANCES(long)
QARN_CHECKED_QUERY_INSTANCES(long long)
QARN_CHECKED_QUERY_INSTANCES(unsigned int)
QARN_CHECKED_QUERY_INSTANCES(unsigned long)
QARN_CHECKED_QUERY_INSTANCES(unsigned long long)
QARN_CHECKED_QUERY_INSTANCES(std::string)

#undef QARN_CHECKED_QUERY_INSTANCES

}  // namespace qarn::cppsqlite
