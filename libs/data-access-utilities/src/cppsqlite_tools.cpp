#include <sqlite/cppsqlite_tools.hpp>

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
      if (text[0] == '-') return false;
    }
    return boost::conversion::try_lexical_convert(text, value);
  }
}

}  // namespace

template <class T>
boost::optional<T> simpleCheckedOptionalQuery(CppSQLite3DB& db, const std::string& sql) {
  CppSQLite3Query query = db.execQuery(sql);
  if (query.eof()) return boost::none;
  if (query.fieldIsNull(0)) QARN_THROW(std::runtime_error("Query result unexpectedly NULL: " + sql));
  T value{};
  const char* text = query.fieldValue(0);
  if (!convert(text ? text : "", value)) QARN_THROW(std::runtime_error("Query result has wrong type: " + sql));
  query.nextRow();
  if (!query.eof()) QARN_THROW(std::runtime_error("Query resulted in more than one result: " + sql));
  return value;
}

template <class T>
T simpleCheckedQuery(CppSQLite3DB& db, const std::string& sql) {
  boost::optional<T> value = simpleCheckedOptionalQuery<T>(db, sql);
  if (!value) QARN_THROW(std::runtime_error("Query result unexpectedly empty: " + sql));
  return std::move(*value);
}

#define QARN_CHECKED_QUERY_INSTANCES(T)                                                        \
  template boost::optional<T> simpleCheckedOptionalQuery<T>(CppSQLite3DB&, const std::string&); \
  template T simpleCheckedQuery<T>(CppSQLite3DB&, const std::string&);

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
