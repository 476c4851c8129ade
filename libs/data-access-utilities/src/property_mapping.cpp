/*
 * Turns rows of id and value into a map from key to typed value. For each row the id finds the
 * definition, the definition's type code picks how the value column is read, and keyOf makes the
 * key. Rows with a NULL value, an undeclared id or an unknown type are skipped, the latter two
 * with a warning, while an int out of range or a numeric blob of the wrong length ends the whole
 * call with an exception.
 */
#include <qarn/io/generic_property_map.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/io/decode_array.hpp>

#include <boost/exception/exception.hpp>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace qarn::io {

namespace {

template <class T>
std::vector<T> decodeBlob(const CppSQLite3Query& query) {
  int length = 0;
  const unsigned char* bytes = query.getBlobField(1, length);
  return utilities::decodeArray<T>(reinterpret_cast<const char*>(bytes), length > 0 ? static_cast<std::size_t>(length) : 0);
}

/// Reads the value column by the definition's type code; false for an unknown code.
bool readValue(const CppSQLite3Query& query, int type, int id, PropertyValue& value) {
  switch (type) {
    case 0: {
      // Read wide so that 2147483648 is refused instead of wrapping to -2147483648.
      const long long v = query.getInt64Field(1, 0);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        QARN_THROW(std::out_of_range("Property value " + std::to_string(v) + " does not fit an int: variable = " + std::to_string(id)));
      value = static_cast<int>(v);
      return true;
    }
    case 1: value = query.getFloatField(1, 0.0); return true;
    // Copies the text, which belongs to the current row, before the query moves on.
    case 2: value = std::string(query.getStringField(1, "")); return true;
    case 10: value = decodeBlob<int>(query); return true;
    case 11: value = decodeBlob<double>(query); return true;
    case 12: value = decodeBlob<std::string>(query); return true;
    default: return false;
  }
}

}  // namespace

template <class Key>
std::unordered_map<Key, PropertyValue> getMappingFromQueryResult(
    CppSQLite3Query& query, const PropertyDefinitions& definitions,
    const std::function<Key(int, const PropertyDefinition&)>& keyOf, qarn::logging::Logger& logger) {
  std::unordered_map<Key, PropertyValue> values;
  for (; !query.eof(); query.nextRow()) {
    if (query.fieldIsNull(1)) continue;
    // Ids beyond the int range cannot be declared; they are read wide so they do not wrap onto another id.
    const long long wideId = query.getInt64Field(0, 0);
    const auto def = (wideId < std::numeric_limits<int>::min() || wideId > std::numeric_limits<int>::max())
                         ? definitions.end()
                         : definitions.find(static_cast<int>(wideId));
    if (def == definitions.end()) {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::WARN)
          << "Encountered variable setting for undeclared ID: variable = " << wideId;
      continue;
    }
    const int id = def->first;
    Key key = keyOf(id, def->second);
    PropertyValue value;
    bool known = false;
    try {
      known = readValue(query, def->second.type, id, value);
    } catch (boost::exception& e) {
      // e is caught by reference and rethrown bare, so the id travels on the same exception
      // object. Failures without a boost::exception base pass by without it.
      e << PropertyIdInfo(id);  // keeps the failure's type and text, adds which property it was
      throw;
    }
    if (!known) {
      qarn::logging::LoggerStream(logger, qarn::logging::Level::WARN)
          << "Encountered variable setting of unknown type: variable = " << key;
      continue;
    }
    // Under name keys, ids 4 and 9 with the same permanent name meet here, and the row read first
    // stays. Skipped rows never reach this line, so they do not claim a key.
    values.emplace(std::move(key), std::move(value));  // the first row of a key wins
  }
  return values;
}

template std::unordered_map<int, PropertyValue> getMappingFromQueryResult<int>(
    CppSQLite3Query&, const PropertyDefinitions&, const std::function<int(int, const PropertyDefinition&)>&,
    qarn::logging::Logger&);
template std::unordered_map<std::string, PropertyValue> getMappingFromQueryResult<std::string>(
    CppSQLite3Query&, const PropertyDefinitions&, const std::function<std::string(int, const PropertyDefinition&)>&,
    qarn::logging::Logger&);

}  // namespace qarn::io
