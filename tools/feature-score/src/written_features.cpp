/*
 * Reads the features of one analysis from a ".features" SQLite file. readWrittenFeatures opens the
 * database read only and passes it to read(), which checks the schema, settles on exactly one
 * analysis and then loads its rows. Failures leave as std::runtime_error with the file's path in
 * front, SQLite's own included.
 */
#include <featurescore/written_features.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <stdexcept>
#include <system_error>

namespace featurescore {
namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& problem) {
  throw std::runtime_error(file.string() + ": " + problem);
}

// Returns an empty string for an absent key, so a file without the entry fails the schema
// comparison like one with a wrong value.
std::string metadata(CppSQLite3DB& db, const char* key) {
  CppSQLite3Statement s = db.compileStatement("SELECT Value FROM GlobalMetadata WHERE Key = ?");
  s.bind(1, key);
  CppSQLite3Query q = s.execQuery();
  return q.eof() ? std::string() : std::string(q.getStringField(0));
}

WrittenFeatures read(CppSQLite3DB& db, const std::filesystem::path& file, const std::optional<std::string>& wanted) {
  // The table test must come first: SQLite cannot prepare a query on an absent table, and the
  // failure would then surface as a general SQLite error instead of this message.
  if (!db.tableExists("GlobalMetadata") || metadata(db, "SchemaType") != "TIMS-FEATURE") {
    fail(file, "not a \".features\" result file (no GlobalMetadata SchemaType \"TIMS-FEATURE\")");
  }
  for (const char* table : {"Analysis", "LcTimsMsFeature"}) {
    if (!db.tableExists(table)) fail(file, std::string("table ") + table + " is missing");
  }

  WrittenFeatures result;
  std::int64_t analysisId = 0;
  {
    CppSQLite3Statement s = db.compileStatement(
        wanted ? "SELECT Id, AnalysisIdentifier FROM Analysis WHERE AnalysisIdentifier = ? ORDER BY Id"
               : "SELECT Id, AnalysisIdentifier FROM Analysis ORDER BY Id");
    // Only the first of the two queries has a placeholder, so the bind must depend on the same
    // condition.
    if (wanted) s.bind(1, *wanted);
    int rows = 0;
    // Keeps the first row but counts on to the end, because the messages below state how many
    // analyses were found.
    for (CppSQLite3Query q = s.execQuery(); !q.eof(); q.nextRow()) {
      if (rows++ == 0) {
        analysisId = q.getInt64Field(0);
        result.analysisIdentifier = q.getStringField(1);
      }
    }
    if (rows == 0) {
      fail(file, wanted ? "no analysis \"" + *wanted + "\"" : std::string("no analysis"));
    }
    if (rows > 1) {
      fail(file, wanted ? "analysis \"" + *wanted + "\" appears " + std::to_string(rows) + " times"
                        : std::to_string(rows) + " analyses; name one with --analysis");
    }
  }

  CppSQLite3Statement s = db.compileStatement(
      "SELECT Id, FeatureId, MZ, RT, Mobility, Charge, Intensity FROM LcTimsMsFeature WHERE AnalysisId = ? ORDER BY Id");
  s.bind(1, static_cast<long long>(analysisId));
  // Fields are fetched by position, so the order of the SELECT list and these indices must change
  // together. Ordering by Id gives the vector a repeatable order.
  for (CppSQLite3Query q = s.execQuery(); !q.eof(); q.nextRow()) {
    WrittenFeature f;
    f.rowId = q.getInt64Field(0);
    f.featureId = q.getInt64Field(1);
    f.mz = q.getFloatField(2);
    f.rt = q.getFloatField(3);
    f.mobility = q.getFloatField(4);
    f.charge = q.getIntField(5);
    f.intensity = q.getFloatField(6);
    result.features.push_back(f);
  }
  return result;
}

}  // namespace

WrittenFeatures readWrittenFeatures(const std::filesystem::path& file, const std::optional<std::string>& analysisIdentifier) {
  std::error_code ec;
  // The error_code overload returns false for a missing path instead of throwing, so missing files
  // and directories get the same message.
  if (!std::filesystem::is_regular_file(file, ec)) fail(file, "not a readable file");
  try {
    CppSQLite3DB db;
    db.open(file.string(), CppSQLite3DB::OpenMode::ReadOnly);
    return read(db, file, analysisIdentifier);
  } catch (const CppSQLite3Exception& e) {
    fail(file, std::string("cannot be read as SQLite: ") + e.what());
  }
}

}  // namespace featurescore
