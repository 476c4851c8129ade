/*
 * Reads the one GlobalMetadata value of a key and converts it to the requested type, throwing
 * unless there is exactly one row with a convertible, non-NULL value.
 */
#include "checked_metadata_query.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/lexical_cast.hpp>

#include <stdexcept>

namespace qarn::io::tims::detail {

template <class T>
T checkedGlobalMetadatum(CppSQLite3DB& db, const std::string& key) {
  // The key is bound; the message shows the statement with the key in place.
  const std::string shown = "SELECT Value FROM GlobalMetadata WHERE Key='" + key + "'";
  CppSQLite3Statement statement = db.compileStatement("SELECT Value FROM GlobalMetadata WHERE Key=?");
  statement.bind(1, key.c_str());
  CppSQLite3Query query = statement.execQuery();
  if (query.eof()) QARN_THROW(std::runtime_error("Query result unexpectedly empty: " + shown));
  if (query.fieldIsNull(0)) QARN_THROW(std::runtime_error("Query result unexpectedly NULL: " + shown));
  const char* text = query.fieldValue(0);
  T value{};
  // The whole text has to convert: for int "12" gives 12, while "12 " and "1.5" are refused.
  if (!boost::conversion::try_lexical_convert(text ? text : "", value)) {
    QARN_THROW(std::runtime_error("Query result has wrong type: " + shown));
  }
  // Stepping on comes after the conversion because text points into the current row.
  query.nextRow();
  if (!query.eof()) QARN_THROW(std::runtime_error("Query resulted in more than one result: " + shown));
  return value;
}

// The template body is visible only here, so a further type needs its own instantiation.
template bool checkedGlobalMetadatum<bool>(CppSQLite3DB&, const std::string&);
template int checkedGlobalMetadatum<int>(CppSQLite3DB&, const std::string&);

}  // namespace qarn::io::tims::detail
