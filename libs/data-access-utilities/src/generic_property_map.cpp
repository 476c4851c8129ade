/*
 * Reads the typed settings of one spectrum or frame into a map keyed by id or by permanent name.
 * The constructor finds out which of two table layouts the database has and loads its definitions
 * once; later calls reuse both. The lookups by spectrum build their own query, the others take one
 * from the caller, and both ways end in getMappingFromQueryResult, which pairs the rows with the
 * definitions.
 */
#include <qarn/io/generic_property_map.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::io {

namespace {

// Both queries name their columns in the same order, because loadDefinitions reads them by
// position: 0 is the id, 1 the permanent name, 2 the type.
const char* const variablesDefinitionQuery =
    "SELECT Variable, PermanentName, Type, DisplayGroupName, DisplayName, DisplayValueText, DisplayFormat, "
    "DisplayDimension FROM SupportedVariables";
const char* const propertiesDefinitionQuery =
    "SELECT Id, PermanentName, Type, DisplayGroupName, DisplayName, DisplayValueText, DisplayFormat, "
    "DisplayDimension FROM PropertyDefinitions";

int idKey(int id, const PropertyDefinition&) { return id; }
std::string nameKey(int, const PropertyDefinition& def) { return def.permanentName; }

// SupportedVariables is looked for first, so a database holding both tables is read as Variables.
// Only tables count; a view of either name is not matched.
SchemaType detectSchema(CppSQLite3DB& db) {
  if (db.execScalar("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='SupportedVariables'", 0) == 1)
    return SchemaType::Variables;
  if (db.execScalar("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='PropertyDefinitions'", 0) == 1)
    return SchemaType::Properties;
  QARN_THROW(std::runtime_error("Unknown schema type."));
}

PropertyDefinitions loadDefinitions(CppSQLite3DB& db, SchemaType schema) {
  PropertyDefinitions definitions;
  CppSQLite3Query query =
      db.execQuery(schema == SchemaType::Variables ? variablesDefinitionQuery : propertiesDefinitionQuery);
  for (; !query.eof(); query.nextRow()) {
    const int id = query.getIntField(0, 0);
    if (definitions.count(id)) continue;  // the first row of an id wins
    PropertyDefinition def;
    def.type = query.getIntField(2, 0);
    def.permanentName = query.getStringField(1, "");
    def.displayGroupName = query.getStringField(3, "");
    def.displayName = query.getStringField(4, "");
    def.displayValueText = query.getStringField(5, "");
    def.displayFormat = query.getStringField(6, "");
    def.displayDimension = query.getStringField(7, "");
    definitions.emplace(id, std::move(def));
  }
  return definitions;
}

}  // namespace

// The id comes first and the value second in both, as the mapping reads columns 0 and 1. The final
// throw is reached for a number cast to the enum that is neither constant.
const char* detail::getQueryForType(SchemaType type) {
  switch (type) {
    case SchemaType::Variables: return "SELECT Variable, Value FROM Variables WHERE Spectrum=?";
    case SchemaType::Properties: return "SELECT Property, Value FROM Properties WHERE Frame=?";
  }
  QARN_THROW(std::runtime_error("Unknown schema type."));
}

PropertyMapReader::PropertyMapReader(const std::shared_ptr<CppSQLite3DB>& db)
    : logger_(qarn::logging::Logger::getLogger("qarn.io.PropertiesReader")), db_(db) {
  if (!db_) QARN_THROW(std::invalid_argument("PropertyMapReader needs a database"));
  schema_ = detectSchema(*db_);
  definitions_ = loadDefinitions(*db_, schema_);
}

template <class Key>
std::unordered_map<Key, PropertyValue> PropertyMapReader::readForSpectrum(
    std::int64_t id, const std::function<Key(int, const PropertyDefinition&)>& keyOf) const {
  CppSQLite3Statement statement = db_->compileStatement(detail::getQueryForType(schema_));
  statement.bind(1, static_cast<long long>(id));
  CppSQLite3Query query = statement.execQuery();
  return getMappingFromQueryResult<Key>(query, definitions_, keyOf, logger_);
}

std::unordered_map<int, PropertyValue> PropertyMapReader::getValuesForSpectrum(std::int64_t id) const {
  return readForSpectrum<int>(id, idKey);
}

std::unordered_map<std::string, PropertyValue> PropertyMapReader::getPermanentNameValueMapForSpectrum(
    std::int64_t id) const {
  return readForSpectrum<std::string>(id, nameKey);
}

// The caller's query must have the id in column 0 and the value in column 1; it is read from its
// current row to the end.
std::unordered_map<int, PropertyValue> PropertyMapReader::getValuesFromQueryResult(CppSQLite3Query& query) const {
  return getMappingFromQueryResult<int>(query, definitions_, idKey, logger_);
}

std::unordered_map<std::string, PropertyValue> PropertyMapReader::getPermanentNameValueMapFromQueryResult(
    CppSQLite3Query& query) const {
  return getMappingFromQueryResult<std::string>(query, definitions_, nameKey, logger_);
}

}  // namespace qarn::io
