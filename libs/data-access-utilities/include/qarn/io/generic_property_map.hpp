#pragma once

#include <qarn/io/property_definition.hpp>
#include <qarn/io/property_value.hpp>
#include <qarn/io/schema_type.hpp>
#include <qarn/logging/logger.hpp>

#include <sqlite/cppsqlite3_db.hpp>

#include <boost/exception/info.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace qarn::io {

using PropertyDefinitions = std::unordered_map<int, PropertyDefinition>;

/// Attached to failures of reading one property's value: the property id of the row.
using PropertyIdInfo = boost::error_info<struct PropertyIdTag, int>;

/// Reads (id, value) rows of `query` to its end into a map keyed by `keyOf(id, definition)`.
/// NULL values are skipped silently; undeclared ids and unknown type codes are logged at WARN and
/// skipped; the first row of a key wins. Instantiated for int and std::string keys.
template <class Key>
std::unordered_map<Key, PropertyValue> getMappingFromQueryResult(
    CppSQLite3Query& query, const PropertyDefinitions& definitions,
    const std::function<Key(int, const PropertyDefinition&)>& keyOf, qarn::logging::Logger& logger);

namespace detail {
/// The per-spectrum (or per-frame) value query of a schema, with the id as its one bound parameter.
const char* getQueryForType(SchemaType type);
}  // namespace detail

/// Loads the property declarations of an acquisition database once (from SupportedVariables or
/// PropertyDefinitions, whichever it has) and turns value rows into typed maps by id or by name.
class PropertyMapReader {
public:
  /// Throws std::runtime_error "Unknown schema type." when the database has neither definition table.
  explicit PropertyMapReader(const std::shared_ptr<CppSQLite3DB>& db);

  std::unordered_map<int, PropertyValue> getValuesForSpectrum(std::int64_t id) const;
  std::unordered_map<std::string, PropertyValue> getPermanentNameValueMapForSpectrum(std::int64_t id) const;
  /// Reads the caller's query (column 0 the property id, column 1 the value) to its end.
  std::unordered_map<int, PropertyValue> getValuesFromQueryResult(CppSQLite3Query& query) const;
  std::unordered_map<std::string, PropertyValue> getPermanentNameValueMapFromQueryResult(CppSQLite3Query& query) const;

  SchemaType schemaType() const { return schema_; }
  const PropertyDefinitions& definitions() const { return definitions_; }

private:
  template <class Key>
  std::unordered_map<Key, PropertyValue> readForSpectrum(std::int64_t id,
                                                         const std::function<Key(int, const PropertyDefinition&)>& keyOf) const;

  mutable qarn::logging::Logger logger_;
  std::shared_ptr<CppSQLite3DB> db_;
  SchemaType schema_;
  PropertyDefinitions definitions_;
};

}  // namespace qarn::io
