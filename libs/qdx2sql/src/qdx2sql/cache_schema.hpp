#pragma once

#include <array>

class CppSQLite3DB;

// The SQLite cache of an older-format acquisition: the texts that create its tables, view and
// indexes, executed as they stand, and its fixed values. Every older-format reader queries this
// schema.
namespace qarn::io::qdx2sql {

/// The cache's schema version, the only value the validity test of a cache compares.
inline constexpr const char* kCacheSchemaVersion = "1.6.2d";
/// The Properties value of "SchemaType".
inline constexpr const char* kCacheSchemaType = "Qdx2Sql";
/// The vendor texts of the Properties rows "AcquisitionSoftwareVendor" and "InstrumentVendor".
inline constexpr const char* kCacheVendor = "Talvek";

/// The twelve table texts in creation order (Properties first, Info last); the tenth holds two
/// statements, the SupportedVariables table and the Variables view.
extern const std::array<const char*, 12> kCacheTableStatements;
/// The three index texts in creation order; they are created after all rows but the Info row.
extern const std::array<const char*, 3> kCacheIndexStatements;

/// Executes the table texts in their order.
void createCacheTables(CppSQLite3DB& db);
/// Executes the index texts in their order.
void createCacheIndexes(CppSQLite3DB& db);

}  // namespace qarn::io::qdx2sql
